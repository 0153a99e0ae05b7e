#include "ni_module/module/callback_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Handler = void (*)(int, void*);
using List = ni_module::CallbackList<Handler>;

struct Log {
    std::vector<std::string> calls;
    List* list = nullptr;
    XnCallbackHandle other = nullptr;  // what a handler removes or adds
};

void First(int value, void* cookie) {
    static_cast<Log*>(cookie)->calls.push_back("first " + std::to_string(value));
}
void Second(int value, void* cookie) {
    static_cast<Log*>(cookie)->calls.push_back("second " + std::to_string(value));
}
void RemovesOther(int value, void* cookie) {
    auto* log = static_cast<Log*>(cookie);
    log->calls.push_back("remover " + std::to_string(value));
    log->list->Remove(log->other);
}
void AddsSecond(int value, void* cookie) {
    auto* log = static_cast<Log*>(cookie);
    log->calls.push_back("adder " + std::to_string(value));
    if (log->other == nullptr) {
        log->other = log->list->Add(Second, cookie);
    }
}

void RaiseAll(List& list, int value) {
    list.Raise([&](Handler handler, void* cookie) { handler(value, cookie); });
}

TEST(CallbackList, HandlersAreCalledInOrderWithTheirCookieUntilRemoved) {
    List list;
    Log a, b;
    XnCallbackHandle handle = nullptr;
    ASSERT_EQ(list.Add(First, &a, handle), XN_STATUS_OK);
    const XnCallbackHandle second = list.Add(Second, &b);
    EXPECT_NE(handle, second);
    RaiseAll(list, 1);
    list.Remove(handle);
    list.Remove(handle);  // twice: nothing left to remove
    RaiseAll(list, 2);
    EXPECT_EQ(a.calls, (std::vector<std::string>{"first 1"}));
    EXPECT_EQ(b.calls, (std::vector<std::string>{"second 1", "second 2"}));
}

TEST(CallbackList, OneRemovedDuringARaiseIsNotCalledAfterItsRemoval) {
    List list;
    Log log;
    log.list = &list;
    list.Add(RemovesOther, &log);
    log.other = list.Add(Second, &log);
    RaiseAll(list, 1);
    RaiseAll(list, 2);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"remover 1", "remover 2"}));
}

TEST(CallbackList, OneAddedDuringARaiseIsCalledFromTheNextRaise) {
    List list;
    Log log;
    log.list = &list;
    list.Add(AddsSecond, &log);
    RaiseAll(list, 1);
    RaiseAll(list, 2);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"adder 1", "adder 2", "second 2"}));
}

}  // namespace
