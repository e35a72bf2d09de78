// The DXF reader's fuzz target (dxf_fuzz_target.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where the target writes the input and the saved drawing (/tmp unless set).
void SetDxfFuzzFolder(const std::string& folder);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
