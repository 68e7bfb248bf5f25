// One IZEBXml object made through the loaded library's factory and released at the end of its scope,
// as the host-level tests use it.
#pragma once

#include <gtest/gtest.h>

#include "tests/host/HostLibrary.h"

namespace host {

struct Object {
    Object() { EXPECT_EQ(Factory()(&xml), S_OK); }
    ~Object() { Release(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    void Release() {
        if (xml != nullptr) xml->Release();
        xml = nullptr;
    }
    IZEBXml* operator->() const { return xml; }
    IZEBXml* xml = nullptr;
};

}  // namespace host
