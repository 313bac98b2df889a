// libFuzzer targets for the readers of outside input other than project files, one executable
// per reader (ZV_FUZZ_INPUT names the harness function): any bytes must read without crashing,
// hanging or aborting.
#include "input_fuzz_harness.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    inputfuzz::usePrivateTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    inputfuzz::ZV_FUZZ_INPUT(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
