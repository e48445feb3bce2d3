// The game's wrapper around the analytics service and its push messaging:
// start-up once the dependencies check out, a copy of its own log lines, the
// push message and token handlers, and the screen, mode and level events that
// scene buttons and events may fire.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/services/analytics_service.h"

class Analytics : public engine::Behaviour {
    ENGINE_COMPONENT(Analytics)
public:
    Analytics() = default;

    static constexpr std::int32_t kMaxLogSize = 16382;

    std::string deviceId;
    engine::Vec2 controlsScrollViewVector{};
    engine::Vec2 scrollViewVector{};
    std::string logText;
    engine::DependencyStatus dependencyStatus = engine::DependencyStatus::UnavailableOther;
    bool firebaseInitialized = false;
    // Game events go out only while this is true.
    bool isFirebaseInitialized = false;
    std::string topic = "TestTopic";

    void onCreate() override;
    void onDestroy() override;

    void InIt();
    void DebugLog(const std::string& text);

    // Game events: dropped until start-up has finished.
    void Splash_Screen_Event();
    void Main_Menu_Screen_Event();
    void Character_Selection_Screen_Event();
    void Loading_Screen_Event();
    void Gameplay_Screen_Event();
    void GameComplete_Screen_Event();
    void GameFailed_Screen_Event();
    void GamePaused_Screen_Event();
    void Shop_Screen_Event();
    void Setting_Screen_Event();
    void Exit_Screen_Event();
    void Garage_Screen_Event();
    void LevelSelection_Screen_Event();
    void Mode_Screen_Event();
    void Weather_Screen_Event();
    void Enviorment_Screen_Event();
    void Difficulity_Screen_Event();
    void Carrer_Modes_Event();
    void Cargo_Modes_Event();
    void LevelNumber_Event(int levelnumber);
    void Score_Event(int score);
    void Modes_Start_Level_Event(int LevelNumber);
    void Modes_End_Level_Event(int LevelNumber);

    // Our additions beside the design's events, for the moments it names no
    // event for; dropped until start-up has finished like the others.
    // "Rewarded_Outcome" {outcome: "rewarded" | "skipped" | "failed"}: how a
    // rewarded ad ended, from the ad code that decides it.
    void Rewarded_Outcome_Event(const std::string& outcome);
    // "Daily_Reward_Claimed" {day}: a daily reward was paid for that day of the cycle.
    void Daily_Reward_Event(int day);

    // The one Analytics of the loaded scenes, for game code outside any scene
    // event; nullptr when there is none (or, by mistake, several).
    static Analytics* only();

    // Fixed events: sent whether or not start-up has finished.
    void AnalyticsLogin();
    void AnalyticsProgress();
    void AnalyticsScore();
    void AnalyticsGroupJoin();
    void AnalyticsLevelUp();
    void ResetAnalyticsData();
    void DisplayAnalyticsInstanceId();

    // Messaging.
    void Subscribe();
    void Unsubscribe();
    void GetToken();
    void DeleteToken();
    void ToggleTokenOnInit();
    void Toggle_Token_On_Init() { ToggleTokenOnInit(); }

private:
    void InitializeFirebase();
    void OnMessageReceived(const engine::PushMessage& message);
    void OnTokenReceived(const engine::RegistrationToken& token);
    // Writes how an asynchronous request ended, each line led by its name.
    void LogTaskCompletion(const engine::RequestResult& result, const std::string& operation);
    engine::RequestCompletion completionFor(std::string operation);
    void sendGameEvent(const std::string& name);
    void detachHandlers();

    int messageHandler_ = 0;
    int tokenHandler_ = 0;
};
