#pragma once

#include "platform/Clock.h"

// A clock that shows what the test sets.
class ManualClock : public Clock
{
public:
    double seconds() const override { return now; }
    double now = 0;
};
