// Fuzzes the preset reader with whatever a file could hold: the shape check, the XML parser
// behind it and the checks against a keyboard. Whatever it accepts must be loadable as it stands,
// and must read back the same once saved again.
//
// Input layout: one context byte (which keyboard the file is checked against), then the file.
// Seeds in seeds/preset/ follow the same layout.

#include "core/PresetFile.h"

#include <vector>

using namespace tova;

// Sanitizer reports in the core library must stop the run, not scroll by.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace
{

struct Keyboard
{
    RegisterMap map;
    PresetDevice device;
};

const std::vector<Keyboard>& keyboards()
{
    static const std::vector<Keyboard> all = []
    {
        const struct
        {
            int keys;
            bool air;
            float bl, fw;
            uint8_t deviceByte;
        } identities[] = {{37, false, 1.6f, 2.1f, 2},
                          {25, true, 1.6f, 2.0f, 3},
                          {25, false, 1.4f, 1.1f, 0},
                          {37, true, 2.1f, 1.3f, 4}};
        std::vector<Keyboard> built;
        for (const auto& i : identities)
        {
            DeviceIdentity id;
            id.keyCount = i.keys;
            id.isAir = i.air;
            id.bootLoaderVersion = i.bl;
            id.firmwareVersion = i.fw;
            built.push_back({buildRegisterMap(id), {i.deviceByte, i.fw, i.bl}});
        }
        return built;
    }();
    return all;
}

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto& k = keyboards()[data[0] % keyboards().size()];
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data + 1), int(size - 1));

    const auto read = readPresetText(text, k.map, k.device.deviceByte);
    if (!read.ok())
    {
        require(!presetErrorText(read.code).isEmpty());
        require(read.contents.registers.empty());
        return 0;
    }

    // Everything accepted can be written as it is.
    for (const auto& r : read.contents.registers)
    {
        require(k.map.isPresent(r.index));
        const int words = k.map.registerLength[size_t(r.index)];
        require(int(r.words.size()) == words);
        require(validateRegister(k.map, r.index, words, r.words.data()).code == 0);
    }

    // Saved again, it reads back the same.
    const auto again = readPresetText(presetDocument(k.device, read.contents.registers, juce::Time(0)), k.map,
                                      k.device.deviceByte);
    require(again.ok() && again.contents.registers.size() == read.contents.registers.size());
    for (size_t i = 0; i < again.contents.registers.size(); ++i)
    {
        require(again.contents.registers[i].index == read.contents.registers[i].index);
        require(again.contents.registers[i].words == read.contents.registers[i].words);
    }
    return 0;
}
