/*
 * Turns rendered image frames of the shared scene into the byte buffer that OpenNI clients read,
 * in RGB24 or 8-bit grey as the scene's sensor settings say. OnModeChanged sizes the buffer and
 * ReadFrame fills it during an update, dropping a frame whose size does not fit. bufferMutex_
 * guards the buffer between these two and the getters.
 */
#include "scene/module/scene_image_node.h"

#include "scene/module/buffer_sizing.h"
#include "scene/module/map_copy.h"

namespace scene_module {
namespace {

XnPixelFormat FormatOf(const scene::ScenePlayback& session) {
    return session.scene().sensor.image_format == scene::ImageFormat::Grayscale8
               ? XN_PIXEL_FORMAT_GRAYSCALE_8_BIT
               : XN_PIXEL_FORMAT_RGB24;
}

size_t BytesPerPixel(XnPixelFormat format) {
    return format == XN_PIXEL_FORMAT_GRAYSCALE_8_BIT ? 1 : 3;
}

}  // namespace

SceneImageNode::SceneImageNode(std::shared_ptr<SharedScene> world)
    : SceneMapNode(std::move(world), MapKind::Image) {
    // The buffer gets its first size here, before Attach gives the world modeChanged_, whose first
    // handler calls OnModeChanged again.
    OnModeChanged();
    Attach({&modeChanged_, &formatChanged_});
}

SceneImageNode::~SceneImageNode() {
    Detach();
}

void SceneImageNode::OnModeChanged() {
    // The world is asked for everything before bufferMutex_ is taken. ReadFrame holds the world's
    // lock when it takes bufferMutex_, so the opposite order here could deadlock.
    const XnMapOutputMode mode = world_->Mode(MapKind::Image);
    const std::vector<XnMapOutputMode> supported = world_->SupportedModes();
    const XnPixelFormat format = GetPixelFormat();
    std::lock_guard lock(bufferMutex_);
    SizeMapBuffer(image_, mode, supported, BytesPerPixel(format));
}

void SceneImageNode::ReadFrame(const scene::ScenePlayback& session) {
    const scene::SceneFrame& frame = session.imageFrame();
    // Read from the session at hand, since GetPixelFormat would enter the world again from within
    // its own update.
    const XnPixelFormat format = FormatOf(session);
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    const bool mirror = world_->Mirrored(MapKind::Image);
    std::lock_guard lock(bufferMutex_);
    // A 640 x 480 frame needs 921600 bytes in RGB24 and 307200 in grey.
    if (pixels * BytesPerPixel(format) != image_.size()) {
        return;  // rendered before a change of mode; the next frame has the new size
    }
    if (format == XN_PIXEL_FORMAT_RGB24) {
        CopyMap(frame.rgb.data(), image_.data(), frame.width, frame.height, 3, mirror);
        return;
    }
    scratch_.resize(pixels);
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t* rgb = &frame.rgb[p * 3];
        // The weights add up to 256, so the shift by 8 divides by their sum: white stays 255, and
        // pure red gives 255 * 77 >> 8 = 76.
        scratch_[p] = static_cast<XnUInt8>((rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29) >> 8);
    }
    CopyMap(scratch_.data(), image_.data(), frame.width, frame.height, 1, mirror);
}

XnUInt32 SceneImageNode::GetDataSize() {
    std::lock_guard lock(bufferMutex_);
    return static_cast<XnUInt32>(image_.size());
}

XnUInt8* SceneImageNode::GetImageMap() {
    std::lock_guard lock(bufferMutex_);
    // The caller borrows the node's own buffer, whose content changes with the next frame that is
    // read.
    return image_.data();
}

XnBool SceneImageNode::IsPixelFormatSupported(XnPixelFormat format) {
    return format == GetPixelFormat();
}

XnStatus SceneImageNode::SetPixelFormat(XnPixelFormat format) {
    // The scene decides the one format its camera gives.
    return format == GetPixelFormat() ? XnStatus{XN_STATUS_OK} : XnStatus{XN_STATUS_BAD_PARAM};
}

XnPixelFormat SceneImageNode::GetPixelFormat() {
    return world_->WithPlayback(
        [](const scene::ScenePlayback& session) { return FormatOf(session); });
}

XnStatus SceneImageNode::RegisterToPixelFormatChange(XnModuleStateChangedHandler handler,
                                                     void* cookie, XnCallbackHandle& handle) {
    return formatChanged_.Add(handler, cookie, handle);
}

void SceneImageNode::UnregisterFromPixelFormatChange(XnCallbackHandle handle) {
    formatChanged_.Remove(handle);
}

}  // namespace scene_module
