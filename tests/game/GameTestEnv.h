#pragma once
// GameTestEnv: a fresh world for one game test.
//
// Construction makes a temporary folder with "res/" (the resource root; tests write their own small
// level files, texts and sheets into it) and "data/" (the writable folder, so the store starts empty),
// and starts from fresh engine services (files, store, audio with the recording backend) and fresh game
// singletons. Destruction destroys the game singletons first (they may still use the services), then the
// services, then the folder. Use it as a member of the test fixture so every test starts clean:
//
//     class UserDataTest : public ::testing::Test { protected: GameTestEnv env; };

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/testing/RecordingAudioBackend.h"
#include "game/core/LevelCodec.h"
#include "game/core/Singleton.h"

class GameTestEnv {
  public:
    GameTestEnv() {
        std::string pattern = (std::filesystem::temp_directory_path() / "glyphmaze-game-XXXXXX").string();
        root_ = mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(resDir());
        std::filesystem::create_directories(dataDir());
        resetServices();
        engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::RecordingAudioBackend>());
        engine::FileUtils::getInstance()->setResourceRoot(resDir());
        engine::FileUtils::getInstance()->setWritablePath(dataDir());
    }

    ~GameTestEnv() {
        resetServices();
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }

    GameTestEnv(const GameTestEnv&) = delete;
    GameTestEnv& operator=(const GameTestEnv&) = delete;

    std::string resDir() const { return root_ + "/res"; }
    std::string dataDir() const { return root_ + "/data"; }

    /// Writes `content` to `relativePath` below the resource root (folders are created).
    void writeResource(const std::string& relativePath, const std::string& content) const {
        namespace fs = std::filesystem;
        std::error_code ignored;
        // A linked folder on the way becomes a real folder of links first: writing or removing inside
        // the link would change the build's resources for every later test.
        fs::path dir = resDir();
        for (const fs::path& part : fs::path(relativePath).parent_path()) {
            dir /= part;
            if (!fs::is_symlink(dir)) continue;
            fs::path target = fs::canonical(dir, ignored);
            fs::remove(dir, ignored);
            fs::create_directory(dir, ignored);
            for (const fs::directory_entry& e : fs::directory_iterator(target, ignored))
                fs::create_symlink(e.path(), dir / e.path().filename(), ignored);
        }
        fs::path path = fs::path(resDir()) / relativePath;
        fs::create_directories(path.parent_path());
        // The name may be a link into the build's shared resources (screen tests link them in):
        // replace the link, never write through it.
        fs::remove(path, ignored);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    /// Writes a level file: the lines joined by line feeds, Base64-encoded.
    void writeLevelFile(const std::string& name, const std::vector<std::string>& lines) const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        writeResource(name, LevelCodec::base64_encode(text));
    }

    /// A well-formed level line whose header is "h<index>" and whose letters have `letterCount` bytes (at
    /// least 3, all "a"); its two words can be spelled on its board.
    static std::string levelLine(int index, int letterCount = 9) {
        return "h" + std::to_string(index) + ";" + std::string(static_cast<size_t>(letterCount), 'a') +
               ";aa,a";
    }
    static std::vector<std::string> levelLines(int count, int letterCount = 9) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) lines.push_back(levelLine(i, letterCount));
        return lines;
    }

    /// The recording audio backend installed for this test.
    engine::RecordingAudioBackend* audio() const {
        return dynamic_cast<engine::RecordingAudioBackend*>(engine::AudioEngine::getInstance()->getBackend());
    }

  private:
    static void resetServices() {
        resetAllSingletonsForTesting();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::UserDefault::destroyInstance();
        engine::AudioEngine::destroyInstance();
        engine::FileUtils::destroyInstance();
    }

    std::string root_;
};
