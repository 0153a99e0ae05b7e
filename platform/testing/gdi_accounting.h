#pragma once
// How many drawing objects are alive, for tests that check an owner released what it made.
// The layer's own stock objects are not counted.

namespace platform {

int LiveGdiObjectCount();
int LiveDeviceContextCount();

}  // namespace platform
