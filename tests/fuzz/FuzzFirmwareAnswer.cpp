// Fuzzes the firmware server's check answer and the usage log's answer with whatever a server
// could send, and round-trips every parsed answer through the server's own writer.
// Input: the answer's bytes, read as the program reads them. Seeds in seeds/firmware_answer/.

#include "core/ServerAnswers.h"

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace
{
void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto answer = tova::answerText(data, size);
    tova::parseUsageLogAnswer(answer);
    const auto info = tova::parseFirmwareAnswer(answer);
    if (!info)
        return 0;
    require(answer.length() > 10);
    // What the server writes from these values reads back as the same size and checksum.
    const auto again = tova::parseFirmwareAnswer(tova::formatFirmwareAnswer(*info));
    require(again.has_value());
    require(again->length == info->length && again->checksum == info->checksum);
    require(again->note.isNotEmpty() && again->whatsNew.isNotEmpty());
    return 0;
}
