#include "ni_module/module/user_node_parts.h"

namespace ni_module {

XnStatus UserEvents::RegisterUserCallbacks(XnModuleUserHandler newUser,
                                           XnModuleUserHandler lostUser, void* cookie,
                                           XnCallbackHandle& handle) {
    return userHandlers_.Add({newUser, lostUser}, cookie, handle);
}

void UserEvents::UnregisterUserCallbacks(XnCallbackHandle handle) {
    userHandlers_.Remove(handle);
}

XnStatus UserEvents::RegisterToUserExit(XnModuleUserHandler handler, void* cookie,
                                        XnCallbackHandle& handle) {
    return exitHandlers_.Add(handler, cookie, handle);
}

void UserEvents::UnregisterFromUserExit(XnCallbackHandle handle) {
    exitHandlers_.Remove(handle);
}

XnStatus UserEvents::RegisterToUserReEnter(XnModuleUserHandler handler, void* cookie,
                                           XnCallbackHandle& handle) {
    return reEnterHandlers_.Add(handler, cookie, handle);
}

void UserEvents::UnregisterFromUserReEnter(XnCallbackHandle handle) {
    reEnterHandlers_.Remove(handle);
}

void UserEvents::RaiseNewUser(XnUserID user) {
    userHandlers_.Raise([&](const UserHandlers& h, void* c) { h.newUser(user, c); });
}

void UserEvents::RaiseLostUser(XnUserID user) {
    userHandlers_.Raise([&](const UserHandlers& h, void* c) { h.lostUser(user, c); });
}

XnLabel* UserLabelMap::Renew(size_t size) {
    labels_.resize(size);
    singleUser_.clear();
    return labels_.data();
}

XnStatus UserLabelMap::Deliver(XnUserID user, bool known, const LabelFrame& frame,
                               XnSceneMetaData* metaData) {
    if (metaData == nullptr || metaData->pMap == nullptr) {
        return XN_STATUS_NULL_OUTPUT_PTR;
    }
    const XnLabel* data = labels_.data();
    if (user != 0) {
        if (!known) {
            return XN_STATUS_NO_SUCH_USER;
        }
        auto single = singleUser_.find(user);
        if (single == singleUser_.end()) {
            std::vector<XnLabel> own(labels_.size());
            for (size_t p = 0; p < labels_.size(); ++p) {
                own[p] = labels_[p] == user ? labels_[p] : 0;
            }
            single = singleUser_.emplace(user, std::move(own)).first;
        }
        data = single->second.data();
    }
    XnMapMetaData& map = *metaData->pMap;
    map.Res = XnUInt32XYPair{frame.width, frame.height};
    map.Offset = XnUInt32XYPair{0, 0};
    map.FullRes = map.Res;
    map.PixelFormat = XN_PIXEL_FORMAT_GRAYSCALE_16_BIT;
    map.nFPS = frame.fps;
    if (map.pOutput != nullptr) {
        map.pOutput->nTimestamp = frame.timestamp;
        map.pOutput->nFrameID = frame.frameId;
        map.pOutput->nDataSize = static_cast<XnUInt32>(labels_.size() * sizeof(XnLabel));
        map.pOutput->bIsNew = frame.isNew ? TRUE : FALSE;
    }
    metaData->pData = data;
    return XN_STATUS_OK;
}

}  // namespace ni_module
