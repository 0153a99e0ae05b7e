// The string table in English and Japanese.

#include "res/string_table.h"

#include "res/resource.h"

namespace res {
namespace {

// Holding both languages in one row means that an id cannot exist in just one of them.
struct StringEntry {
    unsigned id;
    std::u16string_view english;
    std::u16string_view japanese;
};

constexpr StringEntry kStrings[] = {
    {IDS_ABOUT_ITEM, u"&About Saltiro...", u"バージョン情報 Saltiro(&A)..."},
    {IDS_INIT_FAILED, u"Failed to initialize Kinect", u"Kinectの初期化に失敗しました。"},
    {IDS_START, u"&Start", u"開始"},
    {IDS_STOP, u"&Stop", u"停止"},
    {IDS_EFFECT_NONE, u"None", u"なし"},
    {IDS_EFFECT_DIFF, u"Diff", u"差分"},
    {IDS_EFFECT_LAPLACIAN, u"Laplacian", u"ラプラシアン"},
    // The causes of a failed Start, in the order of their kinds.
    {IDS_SETUP_CAUSE_FIRST + 1,
     u"The configuration's path cannot be used: it has characters that this system's character set "
     u"cannot hold",
     u"設定ファイルのパスを使えません: このシステムの文字コードで表せない文字を含んでいます"},
    {IDS_SETUP_CAUSE_FIRST + 2,
     u"The configuration file %1 is missing or cannot be used (%2): put one there, or choose one "
     u"with --config FILE or --sensor scene|camera|tracker-on-scene",
     u"設定ファイル %1 がないか、使えません (%2): そこに置くか、--config FILE または --sensor "
     u"scene|camera|tracker-on-scene で選んでください"},
    {IDS_SETUP_CAUSE_FIRST + 3,
     u"The configuration file %1 is broken at line %2 (%3): correct it, or choose another with "
     u"--config FILE or --sensor",
     u"設定ファイル %1 の %2 行目が壊れています (%3): 直すか、--config FILE または --sensor "
     u"で別の設定を選んでください"},
    {IDS_SETUP_CAUSE_FIRST + 4,
     u"OpenNI refused the configuration %1 (%2): correct it, or choose another with --config FILE "
     u"or --sensor",
     u"OpenNIが設定 %1 を受け付けません (%2): 直すか、--config FILE または --sensor "
     u"で別の設定を選んでください"},
    {IDS_SETUP_CAUSE_FIRST + 5, u"The recording %1 is not there (or cannot be read)",
     u"録画 %1 がありません (または読めません)"},
    {IDS_SETUP_CAUSE_FIRST + 6, u"The recording %1 that %2 names is not there (or cannot be read)",
     u"%2 が指定する録画 %1 がありません (または読めません)"},
    {IDS_SETUP_CAUSE_FIRST + 7, u"No temporary file for the recording's configuration: %1",
     u"録画用の設定の一時ファイルを作れません: %1"},
    {IDS_SETUP_CAUSE_FIRST + 8,
     u"%1 asks for the scene sensor (vendor Saltiro, name SceneSensor), but the OpenNI module "
     u"registry %2 does not list libSaltiroScene.so: register it with %3, or, with a depth camera, "
     u"choose the camera (saltiro --sensor camera)",
     u"%1 はシーンセンサー (ベンダー Saltiro、名前 SceneSensor) "
     u"を求めていますが、OpenNIのモジュール登録 %2 に libSaltiroScene.so がありません: %3 "
     u"で登録するか、深度カメラをお使いならカメラを選んでください (saltiro --sensor camera)"},
    {IDS_SETUP_CAUSE_FIRST + 9,
     u"%1 asks for the scene sensor (vendor Saltiro, name SceneSensor), but the OpenNI module "
     u"registry %2 cannot be read, so it does not list libSaltiroScene.so: register it with %3, "
     u"or, with a depth camera, choose the camera (saltiro --sensor camera)",
     u"%1 はシーンセンサー (ベンダー Saltiro、名前 SceneSensor) "
     u"を求めていますが、OpenNIのモジュール登録 %2 を読めないため libSaltiroScene.so がありません: "
     u"%3 で登録するか、深度カメラをお使いならカメラを選んでください (saltiro --sensor camera)"},
    {IDS_SETUP_CAUSE_FIRST + 10,
     u"The scene sensor (vendor Saltiro, name SceneSensor) offers no %1 node (%2)",
     u"シーンセンサー (ベンダー Saltiro、名前 SceneSensor) は %1 ノードを提供しません (%2)"},
    {IDS_SETUP_CAUSE_FIRST + 11,
     u"No camera found (%1): plug the depth camera in (USB and its power supply); saltiro --doctor "
     u"checks the USB bus",
     u"カメラが見つかりません (%1): 深度カメラをつないでください (USBと電源)。saltiro --doctor "
     u"でUSBバスを確認できます"},
    {IDS_SETUP_CAUSE_FIRST + 12,
     u"The camera cannot be opened (%1): it is in use by another program (close it, or end a "
     u"left-over XnSensorServer), or its device is not accessible; saltiro --doctor says which",
     u"カメラを開けません (%1): ほかのプログラムが使用中か (そのプログラムを閉じるか、残っている "
     u"XnSensorServer を終了してください)、デバイスにアクセスできません。どちらかは saltiro "
     u"--doctor で分かります"},
    {IDS_SETUP_CAUSE_FIRST + 13,
     u"No OpenNI module for a depth camera is registered in %1: install one (for a Kinect: sudo "
     u"apt-get install libopenni-sensor-pointclouds0)",
     u"%1 に深度カメラのOpenNIモジュールが登録されていません: インストールしてください (Kinectなら "
     u"sudo apt-get install libopenni-sensor-pointclouds0)"},
    {IDS_SETUP_CAUSE_FIRST + 14,
     u"No module offers users and skeletons (OpenNI registry %1): register the tracker with %2",
     u"ユーザーとスケルトンを提供するモジュールがありません (OpenNIの登録 %1): %2 "
     u"でトラッカーを登録してください"},
    {IDS_SETUP_CAUSE_FIRST + 15, u"No module provides a node %1 asks for",
     u"%1 が求めるノードを提供するモジュールがありません"},
    {IDS_SETUP_CAUSE_FIRST + 16, u"OpenNI cannot start (registry %1)",
     u"OpenNIを開始できません (登録 %1)"},
    {IDS_SETUP_CAUSE_FIRST + 17,
     u"The sensor of %1 gives no depth map: choose a configuration with a depth node",
     u"%1 のセンサーは深度マップを出しません: 深度ノードのある設定を選んでください"},
    {IDS_SETUP_CAUSE_FIRST + 18,
     u"The depth and image resolutions of %1 differ: give both nodes the same MapOutputMode",
     u"%1 の深度と画像の解像度が違います: 両方のノードに同じ MapOutputMode を指定してください"},
    {IDS_SETUP_CAUSE_FIRST + 19,
     u"The image of %1 is not 24-bit RGB: ask for the RGB24 pixel format",
     u"%1 の画像は24ビットRGBではありません: ピクセル形式 RGB24 を指定してください"},
    {IDS_SETUP_CAUSE_FIRST + 20,
     u"The user node of %1 offers no skeletons: use the tracker (vendor Saltiro, name "
     u"DepthTracker), registered with %2",
     u"%1 のユーザーノードはスケルトンを提供しません: トラッカー (ベンダー Saltiro、名前 "
     u"DepthTracker) を使ってください (登録は %2)"},
    {IDS_SETUP_CAUSE_FIRST + 21,
     u"The user node of %1 needs a calibration pose and cannot detect poses: use the tracker "
     u"(vendor Saltiro, name DepthTracker), registered with %2",
     u"%1 のユーザーノードはキャリブレーションのポーズが必要ですが、ポーズを検出できません: "
     u"トラッカー (ベンダー Saltiro、名前 DepthTracker) を使ってください (登録は %2)"},
    {IDS_SETUP_CAUSE_FIRST + 22, u"The nodes of %1 did not start generating (%2)",
     u"%1 のノードが生成を開始しませんでした (%2)"},
    {IDS_SETUP_CAUSE_FIRST + 23, u"The overlay window could not be made",
     u"オーバーレイウィンドウを作れませんでした"},
};

}  // namespace

// The views refer to string literals, so they stay valid for the whole run.
std::optional<std::u16string_view> FindString(unsigned id, platform::UiLanguage language) {
    for (const StringEntry& entry : kStrings) {
        if (entry.id == id) {
            return language == platform::UiLanguage::Japanese ? entry.japanese : entry.english;
        }
    }
    return std::nullopt;
}

}  // namespace res
