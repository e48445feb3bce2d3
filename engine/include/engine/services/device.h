// Device and display services: what the phone would tell the game about itself
// and the few display settings the game changes. Headless and on the desktop the
// answers are scriptable stand-ins; a platform adapter can report real ones.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalArea };

// What one quality level draws. The renderer applies a level's settings all at
// once, the frame after it is chosen.
struct QualitySettings {
    bool shadows = false;       // the brightest sun casts shadows
    int shadowMapSize = 0;      // texels along each side of the sun's shadow map
    bool softShadows = false;   // shadow edges blended over neighbouring texels, or hard
    float renderScale = 1;      // share of the screen's resolution the 3D picture is drawn at
    float particleShare = 1;    // share of each effect's particles that are emitted
    int antialiasing = 1;       // samples per pixel of the 3D picture (1: none)
    float propDistance = 0;     // small props farther than this many metres are left out (0: all drawn)
};

class Device {
public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSleep = -2;
    static constexpr int kQualityLevels = 4;

    // The identifier is made once per data folder (a random id, not a hardware
    // serial) and kept in `device-id` there (in a browser, the localStorage item
    // of that name); an empty folder keeps it in memory.
    explicit Device(std::filesystem::path dataDir = {});

    Reachability reachability() const { return reachability_; }
    void setReachability(Reachability r) { reachability_ = r; }
    bool online() const { return reachability_ != Reachability::NotReachable; }

    int systemMemoryMB() const { return memoryMB_; }
    void setSystemMemoryMB(int mb) { memoryMB_ = mb; }

    const std::string& uniqueIdentifier() const { return id_; }

    // The date the device's calendar shows (local time), as the daily reward
    // calendar reads it. A script or a recorded session fixes it, so a replay
    // on another day claims the same rewards.
    std::chrono::year_month_day today() const;
    void setToday(std::chrono::year_month_day date) { fixedToday_ = date; }
    bool todayFixed() const { return fixedToday_.has_value(); }

    int sleepTimeout() const { return sleepTimeout_; }
    void setSleepTimeout(int t) { sleepTimeout_ = t; }
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int vSyncCount() const { return vSyncCount_; }
    void setVSyncCount(int n) { vSyncCount_ = n < 0 ? 0 : n; }

    // Numbered quality presets, 0 (lowest) to 3; out-of-range levels are clamped.
    int qualityLevel() const { return quality_; }
    void setQualityLevel(int level);
    static const char* qualityName(int level);
    // The settings of a level (clamped like setQualityLevel), and of the current one.
    static const QualitySettings& qualityPreset(int level);
    const QualitySettings& qualitySettings() const { return qualityPreset(quality_); }

    // Opens a link in the browser. Only http and https links are opened; the
    // platform layer does the opening (headless: recorded only).
    bool openUrl(const std::string& url);
    const std::vector<std::string>& openedUrls() const { return opened_; }
    void setUrlOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }

private:
    Reachability reachability_ = Reachability::ViaLocalArea;
    int memoryMB_ = 4096;
    std::string id_;
    int sleepTimeout_ = kSystemSleep;
    int targetFrameRate_ = -1;
    int vSyncCount_ = 1;
    int quality_ = 3;
    std::vector<std::string> opened_;
    std::optional<std::chrono::year_month_day> fixedToday_;
    std::function<void(const std::string&)> opener_;
};

}  // namespace engine
