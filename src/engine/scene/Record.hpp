#pragma once
// Inside a plain record with a Reflect member: TH_RECORD(ClassName). Kept
// apart from Reflect.hpp so that a record can be declared without the
// engine's headers (code that fuzzers build on its own).
#define TH_RECORD(T) \
public:              \
    static constexpr const char* TypeName = #T;
