#pragma once
// Names shared by most screens: fonts, sprite sheets, advertising placements, the node tags that screens
// set and look up, and the game's resource files. Screen-specific sizes and picture names stay with the
// screen that uses them.

// Fonts. "Bitmap" fonts are pre-rendered glyph sheets; the others are TrueType files rendered at the
// size each label asks for.
inline constexpr const char* kFontBitmap_Helvetica = "fonts/helvetica-32.fnt";
inline constexpr const char* kFontAmerican_San = "fonts/UTM_American_Sans.ttf";
inline constexpr const char* kFontAmerican = "fonts/Charter.ttf";
inline constexpr const char* kFontSFUMetaBold = "fonts/SFUMetaBold.TTF";

// Sprite sheets: the description file (kPath_...) and the key under which GMImageManager registers its
// frames (kKey_...). The loading scene loads them in this order.
inline constexpr const char* kPath_Buton = "buttons.plist";
inline constexpr const char* kKey_Button = "buttons";
inline constexpr const char* kPath_Shop = "shop.plist";
inline constexpr const char* kKey_Shop = "shop";
inline constexpr const char* kPath_Word = "word.plist";
inline constexpr const char* kKey_Word = "word";
inline constexpr const char* kPath_Stage = "stage.plist";
inline constexpr const char* kKey_Stage = "stage";
inline constexpr const char* kPath_UI_Word = "UI_words.plist";
inline constexpr const char* kKey_UI_Word = "UI_words";
inline constexpr const char* kPath_Daily = "daily.plist";
inline constexpr const char* kKey_Daily = "daily";

// Advertising placements (the plug-in's configuration maps each to an advertising unit).
inline constexpr const char* kAdsHome = "home";
inline constexpr const char* kAdsTopBanner = "top_banner";
inline constexpr const char* kAdsGameOver = "gameover";
inline constexpr const char* kAdsRewarded = "rewarded";

// Node tags that one screen sets and another looks up.
inline constexpr int kTagGameView = 1110;         ///< the GameView, child of the GameScene
inline constexpr int kTagControlOffline = 1111;   ///< ControlLayerOffline, child of the GameScene
inline constexpr int kTagControlOnline = 1112;    ///< ControlLayerOnline, child of the GameScene
inline constexpr int kTagListWordFills = 1114;    ///< the game view's list of answer rows
inline constexpr int kTagDialogSetting = 1116;    ///< settings dialog (home screen or pause dialog)
inline constexpr int kTagDialogPause = 1117;      ///< pause dialog, child of the offline play bar
inline constexpr int kTagOpenLevelBlock = 1118;   ///< the open level block in the chapter list
inline constexpr int kTagDialogTutorial = 1119;   ///< tutorial dialog, child of the settings dialog
inline constexpr int kTagPlayerInfoPanel = 1120;  ///< a player card's info panel
inline constexpr int kTagPlayerAvatarBg = 1121;   ///< a player card's avatar background
inline constexpr int kTagFacebookLayer = 1122;    ///< the Facebook layer, child of the sharing node

// The design space every screen position is given in (portrait, stretched over the whole screen).
inline constexpr float kDesignWidth = 720.f;
inline constexpr float kDesignHeight = 1280.f;

// Resource files read at start-up.
inline constexpr const char* kFileLevelsOffline = "_glyphmaze2.txt";       ///< chapter levels
inline constexpr const char* kFileLevelsOnline = "_glyphmazeonline2.txt";  ///< challenge and match puzzles
inline constexpr const char* kFileTutorial = "tutorial.xml";               ///< texts, a property list

// Sounds.
inline constexpr const char* kSoundBackground = "background.mp3";
inline constexpr const char* kSoundButton = "button.mp3";
inline constexpr const char* kSoundCorrect = "correct.mp3";
inline constexpr const char* kSoundError = "error.mp3";
inline constexpr const char* kSoundHint = "hint.wav";
inline constexpr const char* kSoundClear = "clear.wav";
inline constexpr const char* kSoundRealWord = "realword.mp3";
/// Every effect the game plays.
inline constexpr const char* kSoundEffects[] = {kSoundButton, kSoundCorrect, kSoundError,
                                                kSoundHint,   kSoundClear,   kSoundRealWord};
