#pragma once

// qvxFlogger: no state and no behaviour beyond its virtual destructor; tube
// stages hold three as members.
class qvxFlogger
{
public:
    virtual ~qvxFlogger() = default;
};
