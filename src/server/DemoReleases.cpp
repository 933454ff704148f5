/*
 * Builds a demo release tree on disk, in the layout the release folder reader expects.
 * writeDemoReleases takes one version from the simulated keyboard and builds the keyboard images
 * once: an old-layout image plus one per boot loader from 1.6 to 2.5. It writes that same image
 * set into every product's keyboard folder through writeRelease. Products whose name ends in
 * "-Air" also get a Bluetooth chip release. The change logs are rewritten on every run, while an
 * existing serial list is left as it is.
 */
#include "server/DemoReleases.h"

#include "core/FirmwareImageBuilder.h"
#include "server/ReleaseFolder.h"
#include "sim/KeyboardModel.h"

namespace tova::server
{
namespace
{
constexpr const char* kProducts[] = {"Tova", "Tova25", "Tova37", "Tova25-Air", "Tova37-Air"};
// Boot loaders that get an image of the new layout; the old layout serves all up to 1.5.
constexpr float kFirstNewBootLoader = 1.6f;
constexpr float kLastNewBootLoader = 2.5f;

// Rounds to tenths so the float matches the one-decimal folder name; e.g. a firmware of 2.1 plus
// 0.1 is 2.2000000000000002 as a double, and it becomes 2.2 here.
float oneDecimal(double version)
{
    return float(std::round(version * 10.0) / 10.0);
}

bool writeRelease(const juce::File& folder, const juce::String& whatsNew,
                  const std::vector<std::pair<juce::String, juce::MemoryBlock>>& images)
{
    // createDirectory also succeeds when the folder already exists, so a rerun overwrites the
    // files in place.
    if (!folder.createDirectory())
        return false;
    bool ok = folder.getChildFile("note.txt").replaceWithText("demo\n") &&
              folder.getChildFile("whatsnew.txt").replaceWithText(whatsNew + "\n");
    // Once one write fails, ok stays false and the && skips every remaining image, so the caller
    // gets a single failure for this folder.
    for (const auto& [name, image] : images)
        ok = ok && folder.getChildFile(name).replaceWithData(image.getData(), image.getSize());
    return ok;
}
} // namespace

float demoFirmwareVersion()
{
    return oneDecimal(double(sim::KeyboardModel{}.firmwareVersion) + 0.1);
}

float demoBluetoothVersion()
{
    return 1.3f;
}

juce::String writeDemoReleases(const juce::File& root)
{
    if (!root.createDirectory())
        return "cannot create " + root.getFullPathName();
    const auto version = demoFirmwareVersion();
    const auto versionText = versionParameter(version);

    std::vector<std::pair<juce::String, juce::MemoryBlock>> keyboardImages;
    keyboardImages.emplace_back(ReleaseFolder::imageName(FirmwareTarget::Keyboard, 1.5f),
                                firmware::makeKeyboardImage(version, 1.5f));
    // Counts in whole tenths (16 to 25) rather than adding 0.1 to a float, so rounding can neither
    // skip nor repeat a boot loader.
    for (int tenths = std::lround(kFirstNewBootLoader * 10); tenths <= std::lround(kLastNewBootLoader * 10);
         ++tenths)
    {
        const auto bl = float(tenths) / 10.0f;
        keyboardImages.emplace_back(ReleaseFolder::imageName(FirmwareTarget::Keyboard, bl),
                                    firmware::makeKeyboardImage(version, bl));
    }
    const auto bluetoothText = versionParameter(demoBluetoothVersion());
    for (const juce::String product : kProducts)
    {
        const auto keyboard = ReleaseFolder::releaseFolder(root, product, FirmwareTarget::Keyboard, version);
        if (!writeRelease(keyboard, "Demo firmware " + versionText + " for the " + product, keyboardImages))
            return "cannot write " + keyboard.getFullPathName();
        // Only "-Air" products go on to a Bluetooth release; every other product stops after its
        // keyboard folder.
        if (!product.endsWith("-Air"))
            continue;
        const auto chip =
            ReleaseFolder::releaseFolder(root, product, FirmwareTarget::Bluetooth, demoBluetoothVersion());
        if (!writeRelease(chip, "Demo Bluetooth firmware " + bluetoothText,
                          {{ReleaseFolder::imageName(FirmwareTarget::Bluetooth, 0.0f),
                            firmware::makeBluetoothImage(demoBluetoothVersion())}}))
            return "cannot write " + chip.getFullPathName();
    }
    const bool logs = root.getChildFile("FwAppChangesLog.txt")
                          .replaceWithText("Firmware " + versionText + ": demo release\n") &&
                      root.getChildFile("FwBluetoothChangesLog.txt")
                          .replaceWithText("Bluetooth firmware " + bluetoothText + ": demo release\n");
    // The short-circuit leaves an existing serials.txt untouched, so hand-added lines survive a
    // rerun; only a missing file gets the header line.
    const bool serials =
        root.getChildFile("serials.txt").existsAsFile() ||
        root.getChildFile("serials.txt").replaceWithText("# SERIAL PRODUCT, one keyboard per line\n");
    // An empty string means success; a failed change-log or serial-list write gives one combined
    // message.
    return logs && serials ? juce::String() : "cannot write the change logs in " + root.getFullPathName();
}

} // namespace tova::server
