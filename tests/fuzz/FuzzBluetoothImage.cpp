// Fuzzes the Bluetooth chip image check with whatever a server could send as an image.
#include "FuzzImageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ImageInput in;
    if (!fuzz::readInput(data, size, in))
        return 0;
    const auto code = tova::checkBluetoothImage(in.image, in.announced);
    fuzz::requireConsistent(code, in, tova::kBluetoothImageMaxSize);
    if (code == tova::ImageCheck::Good)
        fuzz::require(static_cast<const uint8_t*>(in.image.getData())[3] == tova::kBluetoothTopByte);
    return 0;
}
