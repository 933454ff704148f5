// Fuzzes the keyboard image check with whatever a server could send as an image.
#include "FuzzImageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ImageInput in;
    if (!fuzz::readInput(data, size, in))
        return 0;
    const auto code = tova::checkKeyboardImage(in.image, in.announced, in.bootLoaderVersion);
    fuzz::requireConsistent(code, in, tova::kKeyboardImageMaxSize);
    if (code == tova::ImageCheck::Good)
        fuzz::require(in.image.getSize() >= size_t(tova::kKeyboardMarkerOffset + 4));
    return 0;
}
