/*
 * Answers the program's firmware-server requests over HTTP, drawing on a ReleaseFolder and on
 * ServerSettings. addRoutes registers one GET handler per path through a wrapper that applies the
 * faults common to all requests (slow, drop) before the handler runs. The handlers read the query
 * parameters, look up releases and build their answers with the shared answer formatters. The
 * wrong-length, wrong-checksum, truncate and oversize faults are applied only inside the two
 * firmware handlers. Settings are captured by reference, so they must outlive the server.
 */
#include "server/ServerRoutes.h"

#include "core/AppVersion.h"
#include "core/FirmwareImage.h"
#include "core/ServerAnswers.h"

#include <httplib.h>

#include <iostream>
#include <thread>

namespace tova::server
{
namespace
{
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";
// 64 << 20 is 64 MiB; at 16384 bytes per chunk that makes 4096 chunks.
constexpr size_t kOversizeBytes = 64u << 20; // far beyond any image
constexpr size_t kOversizeChunk = 16384;

juce::String param(const httplib::Request& request, const char* name)
{
    return juce::String::fromUTF8(request.get_param_value(name).c_str());
}

// A missing or malformed version reads as 0.0, which imageName maps to the old-layout image.
float versionParam(const httplib::Request& request, const char* name)
{
    return parseVersion(param(request, name)).value_or(0.0f);
}

// Only bleFw=1 selects the Bluetooth chip; if the parameter is absent or has any other value, the
// keyboard is meant.
FirmwareTarget targetOf(const httplib::Request& request)
{
    return param(request, "bleFw") == "1" ? FirmwareTarget::Bluetooth : FirmwareTarget::Keyboard;
}

// Exactly 24 hexadecimal digits, in either case.
bool isSerial(const juce::String& serial)
{
    return serial.length() == 24 && serial.containsOnly("0123456789ABCDEFabcdef");
}

juce::String escapeHtml(const juce::String& text)
{
    // '&' is replaced first, so the entities added by the later replacements are not escaped a
    // second time.
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
}

void answer(httplib::Response& response, const juce::String& body, const char* type)
{
    response.set_content(body.toStdString(), type);
}

// The headers of an answer, then nothing: the connection is closed under the program's feet.
void dropConnection(httplib::Response& response)
{
    // The provider announces 1000 bytes and returns false on its first call, so httplib gives up
    // after the headers.
    response.set_content_provider(1000, "application/octet-stream",
                                  [](size_t, size_t, httplib::DataSink&) { return false; });
}

// The pages are shown in the editor's embedded browser: one small style, no scripts, no images.
constexpr const char* kStyle =
    "<style>body{font-family:Arial,sans-serif;margin:24px 40px;color:#222;background:#f4f4f4}"
    "h1{color:#ff7300;font-size:24px;border-bottom:2px solid #ff7300;padding-bottom:6px}"
    "h2{font-size:17px;margin-top:22px}p,li{font-size:14px;line-height:1.45}"
    "table{border-collapse:collapse;font-size:13px}td{border:1px solid #ccc;padding:3px 10px}"
    "a{color:#c45800}</style>";

juce::String page(const juce::String& title, const juce::String& body)
{
    // Both uses of the title are escaped; the body goes in as given, so callers escape whatever
    // they put into it.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escapeHtml(title) + "</title>" +
           kStyle + "</head>\n<body><h1>" + escapeHtml(title) + "</h1>\n" + body + "</body></html>\n";
}

void checkFirmware(const ServerSettings& settings, const httplib::Request& request,
                   httplib::Response& response)
{
    FirmwareInfo info;
    // These defaults are the answer when no release matches or its image cannot be loaded.
    info.note = "none";
    info.whatsNew = "No firmware is available for this keyboard";
    const auto release = settings.releases.latest(param(request, "prod"), targetOf(request),
                                                  versionParam(request, "blVersion"));
    juce::MemoryBlock image;
    if (release && release->image.loadFileAsData(image))
    {
        info.version = release->version;
        info.note = release->note;
        info.whatsNew = release->whatsNew;
        // The faults add one to the advertised length or to the checksum, and the mask keeps the
        // checksum in 0..255; e.g. 0xFF plus one becomes 0x00.
        info.length = int(image.getSize()) + (settings.has(Fault::WrongLength) ? 1 : 0);
        info.checksum = (imageChecksum(image) + (settings.has(Fault::WrongChecksum) ? 1 : 0)) & 0xFF;
    }
    answer(response, formatFirmwareAnswer(info), kHtml);
}

juce::String serverErrorText(const char* error)
{
    return juce::String(serverError::prefix) + error;
}

void downloadFirmware(const ServerSettings& settings, const httplib::Request& request,
                      httplib::Response& response)
{
    // The reply to a bad serial is an error text with a normal status, not an HTTP error.
    if (!isSerial(param(request, "serialNb")))
        return answer(response, serverErrorText(serverError::unknownUser), kText);
    const auto version = parseVersion(param(request, "newFwVersion"));
    // An unparsable newFwVersion skips the lookup and falls through to the unknown-firmware error.
    const auto release = version ? settings.releases.find(param(request, "prod"), targetOf(request), *version,
                                                          versionParam(request, "blVersion"))
                                 : std::nullopt;
    juce::MemoryBlock image;
    if (!release || !release->image.loadFileAsData(image))
        return answer(response, serverErrorText(serverError::unknownFirmware), kText);
    // Compared as decimal text, so "1024" matches a 1024-byte image but "01024" does not.
    if (param(request, "newFwLenght") != juce::String(image.getSize()))
        return answer(response, serverErrorText(serverError::wrongSize), kText);

    // Oversize streams filler chunks instead of the image, after the length check has passed
    // against the real image.
    if (settings.has(Fault::Oversize))
    {
        response.set_chunked_content_provider("application/octet-stream",
                                              [sent = size_t(0)](size_t, httplib::DataSink& sink) mutable
                                              {
                                                  static const std::string chunk(kOversizeChunk, '\x5A');
                                                  // sent is counted before each write, so exactly 4096
                                                  // chunks go out before done() ends the stream.
                                                  if (sent >= kOversizeBytes)
                                                  {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  sent += chunk.size();
                                                  // A false from write, when the client has gone, ends
                                                  // the stream.
                                                  return sink.write(chunk.data(), chunk.size());
                                              });
        return;
    }
    if (settings.has(Fault::Truncate))
        image.setSize(image.getSize() / 2);
    response.set_content(static_cast<const char*>(image.getData()), image.getSize(),
                         "application/octet-stream");
}

void productName(const ServerSettings& settings, const httplib::Request& request, httplib::Response& response)
{
    const auto product = settings.releases.productOfSerial(param(request, "serialNb"));
    // An unlisted serial gets kUnknownProductName with a normal status.
    answer(response, product.isNotEmpty() ? product : juce::String(kUnknownProductName), kText);
}

void changeLog(const ServerSettings& settings, FirmwareTarget target, httplib::Response& response)
{
    const auto file = settings.releases.changeLog(target);
    if (!file.existsAsFile())
    {
        // Only a missing change log gives 404; an empty file is served as empty text.
        response.status = 404;
        return answer(response, "no change log\n", kText);
    }
    answer(response, file.loadFileAsString(), kText);
}

void usageLog(const ServerSettings& settings, const httplib::Request& request, httplib::Response& response)
{
    const auto appVersion = param(request, "appVer").getFloatValue();
    // The 0.05 margins absorb float error between one-decimal versions; with a limit of 2.2,
    // fwVersion 2.2 gives 2.2 > 2.25, which is false, while 2.3 is told to update. A missing
    // appVer reads as 0, so it is older than any newest version.
    const bool mustUpdate =
        double(versionParam(request, "fwVersion")) > double(settings.newestFirmwareSupported) + 0.05;
    const bool newApp = appVersion + 0.05f < settings.newestApplication;
    answer(response, formatUsageLogAnswer(mustUpdate, newApp), kHtml);
}

void helpPage(const httplib::Request& request, httplib::Response& response)
{
    juce::String rows;
    // Each value is escaped before it goes into the table; an absent parameter shows as an empty
    // cell.
    for (const auto* name : {"appVer", "Lang", "system", "fwVer", "blVer", "soft"})
        rows << "<tr><td>" << name << "</td><td>" << escapeHtml(param(request, name)) << "</td></tr>\n";
    answer(
        response,
        page("Tova Rizi help",
             "<p>Connect a Tova keyboard with its USB cable: the editor finds it, reads all of its settings "
             "and shows them on the tabs above. Every change is written to the keyboard at once.</p>\n"
             "<h2>The tabs</h2><ul>\n"
             "<li><b>Tova</b>: the connected keyboard, its firmware update, factory reset and preset "
             "files.</li>\n"
             "<li><b>Velocity Curves</b>: the key velocity and aftertouch curves, and four curves of your "
             "own.</li>\n"
             "<li><b>Assignments</b>: what every key, pad, button and pedal sends.</li>\n"
             "<li><b>Sensitivity</b>: key gains, noise floor and the expression pedal.</li>\n"
             "<li><b>Timings</b> and <b>Misc.</b>: timing constants, MIDI routing or auto "
             "shutdown.</li>\n"
             "<li><b>Bluetooth</b>: the Bluetooth chip of an Air model.</li></ul>\n"
             "<h2>This page was chosen for</h2><table>\n" +
                 rows + "</table>\n"),
        kHtml);
}

void homePage(httplib::Response& response)
{
    answer(response,
           page("ZAN", "<p>Compact MIDI keyboards.</p>\n<ul><li><a href=\"tova.html\">Tova keyboards and "
                       "Tova Rizi</a></li>\n"
                       "<li><a href=\"fwUpgrader/FwAppChangesLog.txt\">Firmware changes</a></li>\n"
                       "<li><a href=\"fwUpgrader/FwBluetoothChangesLog.txt\">Bluetooth firmware "
                       "changes</a></li></ul>\n"),
           kHtml);
}

void productPage(const ServerSettings& settings, httplib::Response& response)
{
    answer(response,
           page("Tova Rizi", "<p>The newest Tova Rizi is version " +
                                 versionParameter(settings.newestApplication) + ".</p>\n"),
           kHtml);
}

juce::String describe(const httplib::Request& request)
{
    juce::String query;
    // Rebuilds the query from the parsed parameters for the log line, joining them with '?' and
    // then '&'.
    for (const auto& [name, value] : request.params)
        query << (query.isEmpty() ? "?" : "&") << juce::String::fromUTF8(name.c_str()) << "="
              << juce::String::fromUTF8(value.c_str());
    return juce::String(request.method) + " " + juce::String::fromUTF8(request.path.c_str()) + query;
}
} // namespace

void addRoutes(httplib::Server& server, const ServerSettings& settings)
{
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Faults that apply to every request wrap its handler.
    auto route = [&server, &settings](const juce::String& path, Handler handler)
    {
        server.Get(("/" + path).toStdString(),
                   [&settings, handler](const httplib::Request& request, httplib::Response& response)
                   {
                       // The delay comes before the drop check, so with both faults set the
                       // connection closes only after the wait.
                       if (settings.has(Fault::Slow))
                           std::this_thread::sleep_for(std::chrono::milliseconds(settings.delayMs));
                       if (settings.has(Fault::Drop))
                           return dropConnection(response);
                       handler(request, response);
                   });
    };
    route(serverPath::checkFirmware, [&settings](auto& rq, auto& rs) { checkFirmware(settings, rq, rs); });
    route(serverPath::downloadFirmware,
          [&settings](auto& rq, auto& rs) { downloadFirmware(settings, rq, rs); });
    route(serverPath::productName, [&settings](auto& rq, auto& rs) { productName(settings, rq, rs); });
    route(serverPath::keyboardChangeLog,
          [&settings](auto&, auto& rs) { changeLog(settings, FirmwareTarget::Keyboard, rs); });
    route(serverPath::bluetoothChangeLog,
          [&settings](auto&, auto& rs) { changeLog(settings, FirmwareTarget::Bluetooth, rs); });
    route(serverPath::usageLog, [&settings](auto& rq, auto& rs) { usageLog(settings, rq, rs); });
    route(serverPath::helpPage, [](auto& rq, auto& rs) { helpPage(rq, rs); });
    route(serverPath::productPage, [&settings](auto&, auto& rs) { productPage(settings, rs); });
    // The empty path registers "/" for the home page.
    route("", [](auto&, auto& rs) { homePage(rs); });

    // Runs once per finished request and logs the method, path, query, status and body size.
    server.set_logger(
        [](const httplib::Request& request, const httplib::Response& response)
        {
            std::cout << describe(request) << " -> " << response.status << " (" << response.body.size()
                      << " bytes)" << std::endl;
        });
}

} // namespace tova::server
