/*
 * Maps a product, target and version onto folders and files under one root, and reads releases
 * back from them. releaseFolder and imageName build the paths. read turns one version folder into
 * a Release only when its name parses as a version and it holds the image for the given boot
 * loader. latest scans every version folder of a product and keeps the highest version, while find
 * opens one folder directly. Both check the product name with isSafeProductName before building
 * any path from it.
 */
#include "server/ReleaseFolder.h"

namespace tova::server
{
namespace
{
juce::String targetFolder(FirmwareTarget target)
{
    return target == FirmwareTarget::Keyboard ? "keyboard" : "bluetooth";
}
} // namespace

// Allows only letters, digits, '-' and '_', up to 64 characters: with no '/', '\\' or '.', a name
// such as "../x" cannot point outside root.
bool isSafeProductName(const juce::String& product)
{
    return product.isNotEmpty() && product.length() <= 64 &&
           product.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
}

std::optional<float> parseVersion(const juce::String& text)
{
    // One or two digits, a point, one digit: what "%.1f" writes for a version.
    const auto t = text.trim();
    const int point = t.indexOfChar('.');
    // The point must sit at index 1 or 2 with exactly one character after it; "2.2" and "12.5"
    // pass, while "2.25", ".5" and "2" fail. With the point removed only digits may remain, so
    // "a.5" fails too.
    if (point < 1 || point > 2 || t.length() != point + 2 ||
        !t.removeCharacters(".").containsOnly("0123456789"))
        return std::nullopt;
    return t.getFloatValue();
}

juce::String ReleaseFolder::imageName(FirmwareTarget target, float bootLoaderVersion)
{
    if (target == FirmwareTarget::Bluetooth)
        return "image.bin";
    // Every boot loader at or below 1.5, including the 0.0 given for a missing parameter, is
    // served the old-layout image.
    if (double(bootLoaderVersion) <= 1.5)
        return "image-bl-old.bin";
    return "image-bl" + versionParameter(bootLoaderVersion) + ".bin";
}

juce::File ReleaseFolder::releaseFolder(const juce::File& root, const juce::String& product,
                                        FirmwareTarget target, float version)
{
    return root.getChildFile(product)
        .getChildFile(targetFolder(target))
        .getChildFile(versionParameter(version));
}

std::optional<Release> ReleaseFolder::read(const juce::File& folder, FirmwareTarget target,
                                           float bootLoaderVersion) const
{
    const auto version = parseVersion(folder.getFileName());
    const auto image = folder.getChildFile(imageName(target, bootLoaderVersion));
    // A folder whose name is not a version, or that lacks this boot loader's image, is not a
    // release for this caller.
    if (!version || !image.existsAsFile())
        return std::nullopt;
    Release release;
    release.version = *version;
    release.note = folder.getChildFile("note.txt").loadFileAsString().trim();
    // A missing or blank note.txt reads as "release".
    if (release.note.isEmpty())
        release.note = "release";
    release.whatsNew = folder.getChildFile("whatsnew.txt").loadFileAsString().trim();
    release.image = image;
    return release;
}

std::optional<Release> ReleaseFolder::latest(const juce::String& product, FirmwareTarget target,
                                             float bootLoaderVersion) const
{
    if (!isSafeProductName(product))
        return std::nullopt;
    std::optional<Release> newest;
    const auto folders = root.getChildFile(product)
                             .getChildFile(targetFolder(target))
                             .findChildFiles(juce::File::findDirectories, false);
    // Strictly greater keeps the folder found first when two names parse to the same version, such
    // as "2.2" and "02.2".
    for (const auto& folder : folders)
        if (auto release = read(folder, target, bootLoaderVersion);
            release && (!newest || release->version > newest->version))
            newest = release;
    return newest;
}

std::optional<Release> ReleaseFolder::find(const juce::String& product, FirmwareTarget target, float version,
                                           float bootLoaderVersion) const
{
    if (!isSafeProductName(product))
        return std::nullopt;
    return read(releaseFolder(root, product, target, version), target, bootLoaderVersion);
}

juce::File ReleaseFolder::changeLog(FirmwareTarget target) const
{
    return root.getChildFile(target == FirmwareTarget::Keyboard ? "FwAppChangesLog.txt"
                                                                : "FwBluetoothChangesLog.txt");
}

juce::String ReleaseFolder::productOfSerial(const juce::String& serial) const
{
    juce::StringArray lines;
    root.getChildFile("serials.txt").readLines(lines);
    for (const auto& line : lines)
    {
        const auto words = juce::StringArray::fromTokens(line.trim(), " \t", "");
        // Skips lines starting with '#' after leading spaces and lines without exactly two words;
        // serials compare without regard to case.
        if (words.size() == 2 && !line.trimStart().startsWithChar('#') && words[0].equalsIgnoreCase(serial))
            return words[1];
    }
    return {};
}

} // namespace tova::server
