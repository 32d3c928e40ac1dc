#include "game/board/WordCrossView.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/scene/Scene.h"
#include "game/board/GameView.h"
#include "game/board/WordFills.h"
#include "game/core/BoardSolver.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/platform/GameAdmob.h"

using namespace engine;

namespace {

constexpr float kTopFraction = 0.87f;  // top edge of row 0, share of the visible height
constexpr float kFrame = 25.0f;        // the board frame reaches this far beyond the grid
constexpr float kSideMargin = 80.0f;   // visible width minus this is shared by the rows
constexpr float kPreviewGap = 35.0f;

}  // namespace

void WordCrossView::gridShape(int letters, int& rows, int& cols) {
    switch (letters) {
        case 6:
            rows = 3, cols = 2;
            return;
        case 12:
            rows = 4, cols = 3;
            return;
        case 20:
            rows = 5, cols = 4;
            return;
        case 30:
            rows = 6, cols = 5;
            return;
        case 42:
            rows = 7, cols = 6;
            return;
        case 56:
            rows = 8, cols = 7;
            return;
        default:
            break;
    }
    int side = letters > 0 ? static_cast<int>(std::sqrt(static_cast<double>(letters))) : 0;
    // sqrt of a perfect square may land just below it
    while ((side + 1) * (side + 1) <= letters) ++side;
    while (side * side > letters) --side;
    rows = cols = side;
}

bool WordCrossView::init() {
    if (!Layer::init()) return false;
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
    listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
    listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
    listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesCancelled(t, e);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    GameAdmob::getInstance()->hideBanner(kAdsTopBanner);
    GameAdmob::getInstance()->showBanner(kAdsHome);
    return true;
}

void WordCrossView::setUp(const std::string& letters, const std::string& /*header*/) {
    const Size design = Director::getInstance()->getWinSize();
    letters_ = letters;
    boardBackground_ = Scale9Sprite::create("bg_board.png");
    if (!boardBackground_) {
        log("WordCrossView: board image \"bg_board.png\" missing");
        return;
    }
    addChild(boardBackground_);
    // The stencil is a second copy of the frame: a node has one parent.
    Scale9Sprite* stencil = Scale9Sprite::create("bg_board.png");
    clipper_ = ClippingNode::create(stencil);
    if (!clipper_) return;
    clipper_->setInverted(false);
    clipper_->setAlphaThreshold(0.0f);
    addChild(clipper_);

    const int n = static_cast<int>(letters.size());
    gridShape(n, rows_, cols_);
    tileSize_ = rows_ > 0 ? (design.width - kSideMargin) / static_cast<float>(rows_) : 0.0f;
    marginLeft_ = (design.width - static_cast<float>(cols_) * tileSize_) * 0.5f;
    spacing_ = 1.0f;

    for (int i = 0; i < n && cols_ > 0; ++i) {
        WordShow* tile = WordShow::create();
        if (!tile) continue;
        char letter[2];
        std::snprintf(letter, sizeof letter, "%c", letters[static_cast<size_t>(i)]);
        tile->setWordTexture(letter);
        tile->setIsSelect(false);
        tile->setSize(Size(tileSize_, tileSize_));
        clipper_->addChild(tile);
        tile->setRow(i / cols_);
        tile->setCol(i % cols_);
        tile->setPositionG(getPosition(tile->getRow(), tile->getCol()));
        tile->setKey(i);
        tileMap_[i] = tile;
    }

    firstCellPos_ = getPosition(0, 0);
    const Size frameSize(2 * kFrame + tileSize_ * static_cast<float>(cols_),
                         2 * kFrame + tileSize_ * static_cast<float>(rows_));
    const Vec2 frameOrigin(firstCellPos_.x - tileSize_ / 2 - kFrame,
                           firstCellPos_.y + spacing_ * tileSize_ / 2 + kFrame);
    for (Scale9Sprite* frame : {boardBackground_, stencil}) {
        if (!frame) continue;
        frame->setContentSize(frameSize);
        frame->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
        frame->setPosition(frameOrigin);
    }

    wordPreview_ = WordFindWiew::create();
    if (!wordPreview_) return;
    wordPreview_->loadTextureBackground("", "TISHI_BROWN.png");
    wordPreview_->showWordView("");
    addChild(wordPreview_);
    wordPreview_->setPosition(Vec2(design.width * 0.5f, frameOrigin.y + kPreviewGap));
}

Vec2 WordCrossView::getPosition(int row, int col) const {
    const float height = Director::getInstance()->getWinSize().height;
    return Vec2(marginLeft_ + static_cast<float>(col) * (tileSize_ * spacing_) + tileSize_ * 0.5f,
                height * kTopFraction - static_cast<float>(row) * tileSize_ - tileSize_ * 0.5f);
}

GameView* WordCrossView::gameView() const {
    if (auto* view = dynamic_cast<GameView*>(getParent())) return view;
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? dynamic_cast<GameView*>(scene->getChildByTag(kTagGameView)) : nullptr;
}

void WordCrossView::playEffect(const char* name) const {
    SoundGame* sound = SoundGame::getInstance();
    if (sound->getSoundOn()) sound->playEffect(name);
}

// ---- touches -------------------------------------------------------------------------------------

void WordCrossView::onTouchesBegan(const std::vector<Touch*>& touches, Event* /*event*/) {
    for (Touch* touch : touches) containWord(touch->getLocation());
}

void WordCrossView::onTouchesMoved(const std::vector<Touch*>& touches, Event* /*event*/) {
    for (Touch* touch : touches) containWord(touch->getLocation());
}

void WordCrossView::containWord(const Vec2& point) {
    // At rest the inset boxes never overlap; while tiles drop in (every row from the top of the screen)
    // or fall, they can. Only the tile nearest the finger is offered, so one touch never takes two.
    WordShow* nearest = nullptr;
    float best = 0;
    for (const auto& [key, tile] : tileMap_) {
        if (!tile->getBox().containsPoint(point)) continue;
        const float d = tile->getPosition().distance(point);
        if (!nearest || d < best) nearest = tile, best = d;
    }
    if (nearest) pushWordChoise(nearest);
}

void WordCrossView::pushWordChoise(WordShow* tile) {
    // A tile the player cannot see (hidden, or below the grid where the clipping hides it) is not offered.
    if (!tile->isVisible() || tile->getRow() >= rows_) return;
    if (selection_.empty()) {
        previousTile_ = nullptr;
        selection_.push_back(tile);
        setStageWordChoise(tile, true);
        return;
    }
    WordShow* last = selection_.back();
    if (tile == last) return;
    if (previousTile_ && tile == previousTile_) {
        setStageWordChoise(last, false);
        selection_.pop_back();
        previousTile_ = selection_.size() >= 2 ? selection_[selection_.size() - 2] : nullptr;
        return;
    }
    if (tile->getIsSelect()) return;
    const int dr = tile->getRow() - last->getRow();
    const int dc = tile->getCol() - last->getCol();
    if (std::abs(dr) > 1 || std::abs(dc) > 1) return;
    previousTile_ = last;
    selection_.push_back(tile);
    setStageWordChoise(tile, true);
}

void WordCrossView::setStageWordChoise(WordShow* tile, bool on) {
    tile->setIsSelect(on);
    tile->setTextureSelected(on);
    if (on) {
        currentWord_ += tile->getWord();
    } else if (!currentWord_.empty()) {
        currentWord_.pop_back();
    }
    if (wordPreview_) wordPreview_->showWordView(currentWord_);
}

bool WordCrossView::checkWordFounded() {
    GameView* view = gameView();
    if (!view || currentWord_.empty()) return false;
    const std::vector<WordFills*>& rows = view->getWordFills();
    for (size_t i = 0; i < rows.size(); ++i) {
        WordFills* fills = rows[i];
        if (fills->getIsFounded() || pendingFills_.count(fills)) continue;
        if (fills->getWords() != currentWord_) continue;
        foundFills_ = fills;
        if (rows.size() >= 4) view->jumToItemWordFills(static_cast<int>(i));
        if (i > 0 && !rows[i - 1]->getIsFounded()) {
            GMCommon* common = GMCommon::getInstance();
            const float width = Director::getInstance()->getWinSize().width;
            common->showTips(common->getStringTutorialforKey("order"), 1.2f, Vec2(width * 0.5f, 300));
        }
        return true;
    }
    return false;
}

void WordCrossView::onTouchesEnded(const std::vector<Touch*>& touches, Event* /*event*/) {
    for (size_t t = 0; t < touches.size(); ++t) {
        if (checkWordFounded()) {
            playEffect("correct.mp3");
            WordFills* fills = foundFills_;
            pendingFills_.insert(fills);
            const std::vector<WordFill*>& slots = fills->getLetterSlots();
            int k = fills->getSizeWords();
            while (!selection_.empty()) {
                --k;
                WordShow* tile = selection_.back();
                tileMap_.erase(tile->getKey());
                selection_.pop_back();
                Vec2 target = fills->getParent()
                                  ? fills->getParent()->convertToWorldSpace(fills->getPosition())
                                  : fills->getPosition();
                if (k >= 0 && static_cast<size_t>(k) < slots.size() &&
                    slots[static_cast<size_t>(k)]->getParent()) {
                    WordFill* slot = slots[static_cast<size_t>(k)];
                    target = slot->getParent()->convertToWorldSpace(slot->getPosition());
                }
                // A tile still dropping in or falling would refuse to fly: finish its move first.
                if (tile->getNumberOfRunningActions() > 0)
                    tile->snapTo(getPosition(tile->getRow(), tile->getCol()));
                const int slot = k;
                tile->runActionFounded(target,
                                       [this, tile, fills, slot] { onTileLanded(tile, fills, slot); });
            }
            previousTile_ = nullptr;
            applyGravityWord();
        } else {
            const bool hadWord = !currentWord_.empty();
            resetWordShow();
            if (hadWord) playEffect("error.mp3");
        }
        currentWord_.clear();
        if (wordPreview_) wordPreview_->showWordView("");
    }
}

void WordCrossView::onTouchesCancelled(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {
    resetWordShow();
    currentWord_.clear();
    if (wordPreview_) wordPreview_->showWordView("");
}

void WordCrossView::onTileLanded(WordShow* tile, WordFills* fills, int slot) {
    // Careful: removing the tile releases it; nothing of it may be touched afterwards.
    tile->removeFromParent();
    if (slot != 0) return;
    pendingFills_.erase(fills);
    fills->showWordFills();
    if (GameView* view = gameView()) view->onEventWin(fills->getWords());
}

void WordCrossView::resetWordShow() {
    while (!selection_.empty()) {
        selection_.back()->resetWord();
        selection_.pop_back();
    }
    previousTile_ = nullptr;
}

// ---- gravity ---------------------------------------------------------------------------------------

int WordCrossView::numberWordShowGravity(WordShow* tile) const {
    int empty = 0;
    for (int r = tile->getRow() + 1; r < rows_; ++r) {
        bool occupied = false;
        for (const auto& [key, other] : tileMap_) {
            if (other->getRow() == r && other->getCol() == tile->getCol()) {
                occupied = true;
                break;
            }
        }
        if (!occupied) ++empty;
    }
    return empty;
}

void WordCrossView::setGravityForWord() {
    for (const auto& [key, tile] : tileMap_) tile->setGravity(numberWordShowGravity(tile));
}

void WordCrossView::applyGravityWord() {
    setGravityForWord();
    for (const auto& [key, tile] : tileMap_) {
        const int g = tile->getGravity();
        // A drop-in or fall still running would fight the new move: the new one starts where the tile is.
        tile->stopActionByTag(WordShow::kTagMove);
        tile->runActionGravity(kFallSeconds, getPosition(tile->getRow() + g, tile->getCol()));
        tile->setRow(tile->getRow() + g);
        tile->setCol(tile->getCol());
        tile->setGravity(0);
    }
}

// ---- restoring -------------------------------------------------------------------------------------

int WordCrossView::restoreFoundWords(const std::vector<std::string>& found,
                                     const std::vector<std::string>& remaining) {
    BoardSolver solver;
    int restored = 0;
    for (size_t w = 0; w < found.size(); ++w) {
        // The word to take off first, then every word still to be found after it.
        std::vector<std::string> unsolved(found.begin() + static_cast<std::ptrdiff_t>(w), found.end());
        unsolved.insert(unsolved.end(), remaining.begin(), remaining.end());
        std::vector<BoardSolver::TilePlace> places;
        for (const auto& [key, tile] : tileMap_) places.push_back({key, tile->getRow(), tile->getCol()});
        const BoardSolver::State state = BoardSolver::State::fromTiles(letters_, places);
        std::optional<BoardSolver::Move> move = solver.moveFor(state, unsolved, 0);
        if (!move) {
            log("WordCrossView: found word \"%s\" cannot be taken off the grid", found[w].c_str());
            break;
        }
        for (int key : move->path) {
            auto it = tileMap_.find(key);
            if (it == tileMap_.end()) continue;
            it->second->removeFromParent();
            tileMap_.erase(it);
        }
        setGravityForWord();
        for (const auto& [key, tile] : tileMap_) {
            tile->setRow(tile->getRow() + tile->getGravity());
            tile->setGravity(0);
        }
        ++restored;
    }
    if (restored > 0) {
        // The settled tiles drop in straight onto their new cells.
        for (const auto& [key, tile] : tileMap_) {
            tile->stopActionByTag(WordShow::kTagMove);
            tile->setPositionG(getPosition(tile->getRow(), tile->getCol()));
        }
    }
    return restored;
}
