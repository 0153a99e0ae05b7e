#include "ni_module/module/user_node_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// OpenNI's scene metadata as a caller hands it to GetUserPixels.
struct SceneOutput {
    XnOutputMetaData output{};
    XnMapMetaData map{};
    XnSceneMetaData scene{};
    SceneOutput() {
        map.pOutput = &output;
        scene.pMap = &map;
    }
    std::vector<XnLabel> Labels(size_t size) const {
        const XnLabel* data = scene.pData;
        return std::vector<XnLabel>(data, data + size);
    }
};

const std::vector<XnLabel> kLabels = {0, 1, 1, 2, 0, 2};
const ni_module::LabelFrame kFrame{3, 2, 30, 12345, 7, true};

void Fill(ni_module::UserLabelMap& map, const std::vector<XnLabel>& labels) {
    XnLabel* buffer = map.Renew(labels.size());
    std::copy(labels.begin(), labels.end(), buffer);
}

TEST(UserLabelMap, TheWholeMapOrOneUsersWithTheFramesFields) {
    ni_module::UserLabelMap map;
    Fill(map, kLabels);
    SceneOutput all;
    ASSERT_EQ(map.Deliver(0, false, kFrame, &all.scene), XN_STATUS_OK);
    EXPECT_EQ(all.Labels(6), kLabels);
    EXPECT_EQ(all.map.Res.X, 3u);
    EXPECT_EQ(all.map.Res.Y, 2u);
    EXPECT_EQ(all.map.FullRes.X, 3u);
    EXPECT_EQ(all.map.nFPS, 30u);
    EXPECT_EQ(all.map.PixelFormat, XN_PIXEL_FORMAT_GRAYSCALE_16_BIT);
    EXPECT_EQ(all.output.nTimestamp, 12345u);
    EXPECT_EQ(all.output.nFrameID, 7u);
    EXPECT_EQ(all.output.nDataSize, 6 * sizeof(XnLabel));
    EXPECT_TRUE(all.output.bIsNew);

    SceneOutput two;
    ASSERT_EQ(map.Deliver(2, true, kFrame, &two.scene), XN_STATUS_OK);
    EXPECT_EQ(two.Labels(6), (std::vector<XnLabel>{0, 0, 0, 2, 0, 2}));
    EXPECT_EQ(all.Labels(6), kLabels) << "the whole map is left as it was";
}

TEST(UserLabelMap, RefusesWhatItCannotAnswer) {
    ni_module::UserLabelMap map;
    Fill(map, kLabels);
    SceneOutput output;
    EXPECT_EQ(map.Deliver(5, false, kFrame, &output.scene), XN_STATUS_NO_SUCH_USER);
    EXPECT_EQ(map.Deliver(0, false, kFrame, nullptr), XN_STATUS_NULL_OUTPUT_PTR);
    output.scene.pMap = nullptr;
    EXPECT_EQ(map.Deliver(1, true, kFrame, &output.scene), XN_STATUS_NULL_OUTPUT_PTR);
}

TEST(UserLabelMap, ANewFrameOfTheSameSizeKeepsTheBufferAndDropsTheSingleUserMaps) {
    ni_module::UserLabelMap map;
    Fill(map, kLabels);
    SceneOutput before, one;
    ASSERT_EQ(map.Deliver(0, false, kFrame, &before.scene), XN_STATUS_OK);
    ASSERT_EQ(map.Deliver(1, true, kFrame, &one.scene), XN_STATUS_OK);
    EXPECT_EQ(one.Labels(6), (std::vector<XnLabel>{0, 1, 1, 0, 0, 0}));

    Fill(map, {1, 1, 1, 0, 0, 0});
    SceneOutput after, oneAgain;
    ASSERT_EQ(map.Deliver(0, false, kFrame, &after.scene), XN_STATUS_OK);
    EXPECT_EQ(after.scene.pData, before.scene.pData);
    ASSERT_EQ(map.Deliver(1, true, kFrame, &oneAgain.scene), XN_STATUS_OK);
    EXPECT_EQ(oneAgain.Labels(6), (std::vector<XnLabel>{1, 1, 1, 0, 0, 0}));
}

}  // namespace
