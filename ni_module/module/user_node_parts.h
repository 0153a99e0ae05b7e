#pragma once
// What every user node of ours does alike beside the skeleton: the handlers of new and lost
// users, the users' list, and the label map with its single-user maps. Exit and re-entry
// handlers are accepted but never called: a user of ours stays from new until lost, never
// leaving and coming back in between.

#include <XnModuleCppInterface.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "ni_module/module/callback_list.h"

namespace ni_module {

class UserEvents : public virtual xn::ModuleUserGenerator {
public:
    XnStatus RegisterUserCallbacks(XnModuleUserHandler newUser, XnModuleUserHandler lostUser,
                                   void* cookie, XnCallbackHandle& handle) override;
    void UnregisterUserCallbacks(XnCallbackHandle handle) override;
    XnStatus RegisterToUserExit(XnModuleUserHandler handler, void* cookie,
                                XnCallbackHandle& handle) override;
    void UnregisterFromUserExit(XnCallbackHandle handle) override;
    XnStatus RegisterToUserReEnter(XnModuleUserHandler handler, void* cookie,
                                   XnCallbackHandle& handle) override;
    void UnregisterFromUserReEnter(XnCallbackHandle handle) override;

protected:
    void RaiseNewUser(XnUserID user);
    void RaiseLostUser(XnUserID user);

private:
    struct UserHandlers {
        XnModuleUserHandler newUser;
        XnModuleUserHandler lostUser;
    };

    CallbackList<UserHandlers> userHandlers_;
    CallbackList<XnModuleUserHandler> exitHandlers_, reEnterHandlers_;
};

// Copies the ids of `users` (idOf(user) of each), as many as fit, into users/count in the
// shape of xnGetUsers: `count` holds the room on entry and the number written on return.
template <typename Users, typename IdOf>
XnStatus CopyUserIds(const Users& from, IdOf idOf, XnUserID* users, XnUInt16& count) {
    const size_t filled = std::min<size_t>(count, from.size());
    for (size_t i = 0; i < filled; ++i) {
        users[i] = idOf(from[i]);
    }
    count = static_cast<XnUInt16>(filled);
    return XN_STATUS_OK;
}

// The frame a label map belongs to, as a user node hands it on.
struct LabelFrame {
    XnUInt32 width = 0, height = 0, fps = 0;
    XnUInt64 timestamp = 0;
    XnUInt32 frameId = 0;
    bool isNew = false;  // the last update brought this frame
};

// The label map a user node delivers, and the maps of one user each, built when asked for.
// Not thread-safe: the node's lock guards it.
class UserLabelMap {
public:
    // The map of the next frame, `size` labels to be filled in. While the size stays the buffer
    // keeps its place, so that a caller still holding the last map's pointer reads valid memory.
    XnLabel* Renew(size_t size);

    // Answers GetUserPixels: the whole map (user 0), or the map of `user` alone, with `frame`'s
    // resolution, format and output fields. `known`: whether the node delivers `user`.
    XnStatus Deliver(XnUserID user, bool known, const LabelFrame& frame, XnSceneMetaData* metaData);

private:
    std::vector<XnLabel> labels_;
    std::map<XnUserID, std::vector<XnLabel>> singleUser_;
};

}  // namespace ni_module
