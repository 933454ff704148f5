#pragma once

#include "core/ServerRequests.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace tova::server
{

// A folder of releases, laid out as
//   <product>/keyboard/<version>/whatsnew.txt, note.txt, image-bl<B>.bin, image-bl-old.bin
//   <product>/bluetooth/<version>/whatsnew.txt, note.txt, image.bin
//   FwAppChangesLog.txt, FwBluetoothChangesLog.txt, serials.txt ("SERIAL PRODUCT" per line)
// <product> is the name the program sends ("Tova37", "Tova25-Air"), <version> one decimal
// ("2.2"). A keyboard image carries a marker of its boot loader: image-bl1.6.bin serves boot
// loader 1.6, image-bl-old.bin every boot loader up to 1.5. note.txt is optional.
struct Release
{
    float version = 0.0f;
    juce::String note;
    juce::String whatsNew;
    juce::File image;
};

class ReleaseFolder
{
public:
    explicit ReleaseFolder(juce::File folder) : root(std::move(folder)) {}

    const juce::File& folder() const { return root; }

    // The newest release of the product for the target that has an image for this boot loader.
    std::optional<Release> latest(const juce::String& product, FirmwareTarget target,
                                  float bootLoaderVersion) const;
    // One release by its version, with its image for this boot loader.
    std::optional<Release> find(const juce::String& product, FirmwareTarget target, float version,
                                float bootLoaderVersion) const;

    juce::File changeLog(FirmwareTarget target) const;
    // The product a serial number belongs to, or empty when the serial is not listed.
    juce::String productOfSerial(const juce::String& serial) const;

    static juce::String imageName(FirmwareTarget target, float bootLoaderVersion);
    static juce::File releaseFolder(const juce::File& root, const juce::String& product,
                                    FirmwareTarget target, float version);

private:
    std::optional<Release> read(const juce::File& folder, FirmwareTarget target,
                                float bootLoaderVersion) const;

    juce::File root;
};

// A product name or version that may name a folder: nothing that could climb out of the root.
bool isSafeProductName(const juce::String& product);
// A version as the program sends it ("2.2"), or nothing.
std::optional<float> parseVersion(const juce::String& text);

} // namespace tova::server
