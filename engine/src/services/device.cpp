#include "engine/services/device.h"

#include <random>

#include "core/file_io.h"
#include "engine/log.h"
#include "engine/services/daily_calendar.h"

#ifdef __EMSCRIPTEN__
#include "platform/web_storage.h"
#endif

namespace engine {
namespace {

std::string randomId() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
    return id;
}

bool plausibleId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

Device::Device(std::filesystem::path dataDir) {
    if (dataDir.empty()) {
        id_ = randomId();
        return;
    }
    auto file = dataDir / "device-id";
#ifdef __EMSCRIPTEN__
    // The page's files live in its memory and are gone at the next load: the
    // identifier is kept in localStorage beside the store, or every visit
    // would be a new device.
    const std::string key = platform::web::storageKey(file);
    std::string stored, why;
    if (platform::web::readItem(key, stored, why) == platform::web::ItemRead::Found && plausibleId(stored)) {
        id_ = stored;
        return;
    }
    id_ = randomId();
    if (!platform::web::writeItem(key, &id_, why))
        log::error("cannot keep the device identifier in localStorage item " + key + " (" + why +
                   "); a new one is made each visit");
#else
    std::string stored, why;
    // The identifier and its line end; a larger file is not ours.
    if (files::readWhole(file, 64, stored, why) == files::ReadResult::Ok) {
        while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r')) stored.pop_back();
        if (plausibleId(stored)) {
            id_ = stored;
            return;
        }
    }
    id_ = randomId();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    files::OutFile out;
    if (!out.open(file, files::OutFile::Mode::Truncate, why) || !out.write(id_ + "\n", why) || !out.close(why))
        log::error("cannot keep the device identifier in " + file.string() + " (" + why + "); a new one is made each run");
#endif
}

std::chrono::year_month_day Device::today() const {
    return fixedToday_ ? *fixedToday_ : DailyCalendar::localToday();
}

void Device::setQualityLevel(int level) {
    quality_ = level < 0 ? 0 : level >= kQualityLevels ? kQualityLevels - 1 : level;
}

const char* Device::qualityName(int level) {
    static const char* names[kQualityLevels] = {"Low", "Medium", "High", "Ultra"};
    return level >= 0 && level < kQualityLevels ? names[level] : "?";
}

const QualitySettings& Device::qualityPreset(int level) {
    // Low and Medium leave shadows out and draw the 3D picture below the
    // screen's resolution for slow phones; High casts hard-edged shadows and
    // Ultra soft ones from a finer map, over an antialiased picture.
    static const QualitySettings presets[kQualityLevels] = {
        {false, 0, false, 0.6f, 0.25f, 1, 20},
        {false, 0, false, 0.8f, 0.5f, 1, 30},
        {true, 1024, false, 1, 0.75f, 1, 45},
        {true, 1536, true, 1, 1, 1, 0},
    };
    return presets[level < 0 ? 0 : level >= kQualityLevels ? kQualityLevels - 1 : level];
}

bool Device::openUrl(const std::string& url) {
    // A link from a scene file goes to the browser only if it is a web link: no
    // file:, javascript: or command-like strings.
    bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    bool clean = url.find_first_of(" \t\r\n\"'`\\") == std::string::npos;
    if (!web || !clean) {
        log::error("not opening \"" + url + "\": only http and https links are opened");
        return false;
    }
    opened_.push_back(url);
    if (opener_) opener_(url);
    return true;
}

}  // namespace engine
