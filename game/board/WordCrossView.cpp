/*
 * Plays the letter grid: touches and keys build a path of adjoining tiles, and the word it spells
 * is checked against the answer rows. Both kinds of input end in finishSelection, which flies the
 * tiles of a found word to its row and lets the others fall. `columns_` holds the grid at rest and
 * changes at once, while the pictures catch up by animation, so searches, falls and undo read the
 * columns and not the positions on screen. `selection_`, `previousTile_`, `currentWord_` and
 * `typedOffBoard_` describe one selection and have to change together. setUp comes before play,
 * since it makes the clipper, the grid measures and the tiles.
 */
#include "game/board/WordCrossView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/event/Event.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerKeyboard.h"
#include "engine/event/EventListenerTouch.h"
#include "engine/event/Touch.h"
#include "engine/scene/Scene.h"
#include "game/board/GameView.h"
#include "game/board/WordFills.h"
#include "game/core/BoardSolver.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/core/WordDictionary.h"
#include "game/platform/GameAdmob.h"
#include "game/screens/DialogBackdrop.h"
#include "game/ui/ScreenEdges.h"

using namespace engine;

namespace {

constexpr float kTopFraction = 0.87f;  // top edge of row 0, share of the design height
constexpr float kFrame = 25.0f;        // the board frame reaches this far beyond the grid
constexpr float kSideMargin = 80.0f;   // design width minus this is shared by the rows
// The play bars keep the top of the screen (the strip with the gold and the title, or the match clock);
// the preview sits just below it, over the frame's top edge, and stops short of the first row of tiles.
constexpr float kTopStrip = 96.0f;
constexpr float kPreviewMargin = 4.0f;
constexpr float kPreviewScale = 0.8f;
constexpr float kPreviewBoxHeight = 70.0f;
constexpr size_t kTabPaths = 4096;  // paths Tab cycles through, at most

// Whether a dialog's backdrop is shown anywhere under `node`: the board is then covered.
bool showsBackdrop(const Node* node) {
    // A hidden node hides what is under it, so a backdrop inside a hidden subtree does not cover
    // the board.
    if (!node->isVisible()) return false;
    if (dynamic_cast<const DialogBackdrop*>(node)) return true;
    for (const Node* child : node->getChildren())
        if (showsBackdrop(child)) return true;
    return false;
}

}  // namespace

// The listed counts are boards with one row more than columns; other counts become the largest
// square that fits. So 12 letters give 4 rows by 3 columns, 16 give 4 by 4, and 10 give 3 by 3
// with one letter left without a cell.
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
    // Touches follow the node's place in the scene graph; the key listener is separate and is
    // added and removed in onEnter and onExit.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    GameAdmob::getInstance()->hideBanner(kAdsTopBanner);
    GameAdmob::getInstance()->showBanner(kAdsHome);
    return true;
}

void WordCrossView::setUp(const std::string& letters, const std::string& /*header*/) {
    const Size design = Director::getInstance()->getWinSize();
    letters_ = letters;
    boardBackground_ = Scale9Sprite::create("bg_board.png");
    // Without its frame picture the board still plays: the tiles stand on the backdrop, unclipped.
    if (boardBackground_)
        addChild(boardBackground_);
    else
        log("WordCrossView: board image \"bg_board.png\" missing; the board is drawn without its frame");
    // The stencil is a second copy of the frame: a node has one parent.
    Scale9Sprite* stencil = boardBackground_ ? Scale9Sprite::create("bg_board.png") : nullptr;
    clipper_ = stencil ? ClippingNode::create(stencil) : ClippingNode::create();
    if (!clipper_) return;
    clipper_->setInverted(false);
    clipper_->setAlphaThreshold(0.0f);
    addChild(clipper_);

    const int n = static_cast<int>(letters.size());
    gridShape(n, rows_, cols_);
    // The width is shared by the rows, not the columns: no board has more columns than rows, so
    // the grid always fits across. With a design width of 720 and 5 rows by 4 columns, a tile is
    // 640 / 5 = 128, the grid 512 wide and the left margin 104.
    tileSize_ = rows_ > 0 ? (design.width - kSideMargin) / static_cast<float>(rows_) : 0.0f;
    marginLeft_ = (design.width - static_cast<float>(cols_) * tileSize_) * 0.5f;
    spacing_ = 1.0f;

    // Each column lists its keys from top to bottom, without gaps. A key is the letter's index in
    // `letters`, counted in reading order, so pushing the keys in rising order keeps the columns
    // sorted by row.
    columns_.assign(static_cast<size_t>(cols_), {});
    for (int i = 0; i < n && cols_ > 0; ++i) {
        // A letter past the last cell gets a tile but no place in a column. On a 3 by 3 board key
        // 9 has row 3, which the selecting code turns down because it is not below `rows_`.
        if (i < rows_ * cols_) columns_[static_cast<size_t>(i % cols_)].push_back(i);
        if (WordShow* tile = makeTile(i)) tile->setPositionG(getPosition(tile->getRow(), tile->getCol()));
    }

    firstCellPos_ = getPosition(0, 0);
    const Size frameSize(2 * kFrame + tileSize_ * static_cast<float>(cols_),
                         2 * kFrame + tileSize_ * static_cast<float>(rows_));
    const Vec2 frameOrigin(firstCellPos_.x - tileSize_ / 2 - kFrame,
                           firstCellPos_.y + spacing_ * tileSize_ / 2 + kFrame);
    // `frameOrigin` is the top left corner and y grows upward, so the rectangle's lower corner is
    // one frame height below it. onTouchesBegan uses this rectangle to tell whether a touch
    // started off the board.
    frameRect_ = Rect(frameOrigin.x, frameOrigin.y - frameSize.height, frameSize.width, frameSize.height);
    // The stencil gets the same size and place as the visible frame, so tiles are clipped where
    // the frame is drawn.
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
    const float previewTop = design.height - kTopStrip - kPreviewMargin;
    // The node is placed at the middle of its scaled box: 70 * 0.8 / 2 = 28 below the margin,
    // which is 96 + 4 + 28 = 128 below the top of the design area.
    wordPreview_->setPosition(Vec2(design.width * 0.5f, previewTop - kPreviewBoxHeight * kPreviewScale / 2));
    wordPreview_->setFit(kPreviewScale, design.width - 8 * kPreviewMargin);
    ScreenEdges::pinTop(wordPreview_);  // it sits under the top strip
}

// Makes the tile for one letter and puts it in its starting cell, on the first build and again
// when undoWord brings a letter back. The key and the column stay the same for good; the row is
// only the starting one, so a caller on a board that has already fallen must correct it. The
// clipper holds the tile, so its `tileMap_` entry has to go when the tile leaves.
WordShow* WordCrossView::makeTile(int key) {
    WordShow* tile = WordShow::create();
    if (!tile || !clipper_ || cols_ <= 0) return nullptr;
    char letter[2];
    std::snprintf(letter, sizeof letter, "%c", letters_[static_cast<size_t>(key)]);
    tile->setWordTexture(letter);
    tile->setIsSelect(false);
    tile->setSize(Size(tileSize_, tileSize_));
    clipper_->addChild(tile);
    tile->setRow(key / cols_);
    tile->setCol(key % cols_);
    tile->setKey(key);
    tileMap_[key] = tile;
    return tile;
}

// Gives the centre of a cell; row 0 is at the top and y falls as the row grows. With a height of
// 1000 and tiles of 100, row 0 is centred at 870 - 50 = 820 and row 1 at 720.
Vec2 WordCrossView::getPosition(int row, int col) const {
    const float height = Director::getInstance()->getWinSize().height;
    return Vec2(marginLeft_ + static_cast<float>(col) * (tileSize_ * spacing_) + tileSize_ * 0.5f,
                height * kTopFraction - static_cast<float>(row) * tileSize_ - tileSize_ * 0.5f);
}

// The parent is tried first; a board placed under some other node still finds the view by its tag
// in the running scene. Callers must handle nullptr.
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
    for (Touch* touch : touches) {
        TouchTrack& track = touches_[touch->getSerial()];
        // Each finger has its own record, and a serial seen before starts afresh instead of
        // inheriting an old first tile.
        track = TouchTrack{};
        track.start = touch->getLocation();
        track.startedOutside = !frameRect_.containsPoint(touch->getLocation());
        offerTouch(track, touch->getLocation());
    }
}

void WordCrossView::onTouchesMoved(const std::vector<Touch*>& touches, Event* /*event*/) {
    for (Touch* touch : touches) {
        auto it = touches_.find(touch->getSerial());
        if (it != touches_.end()) {
            offerTouch(it->second, touch->getLocation());
        } else {
            // Without a record of its start, a touch can still extend the path, but it cannot
            // count as a tap; onTouchesEnded then checks the word at once.
            containWord(touch->getLocation());
        }
    }
}

// The first tile a touch meets decides whether it carries on the selection or starts a new one;
// later tiles go straight to pushWordChoise. `movedOff` is what tells a swipe from a tap when the
// finger lifts.
void WordCrossView::offerTouch(TouchTrack& track, const Vec2& point) {
    if (track.first >= 0 && !track.movedOff) {
        // Careful: the first tile may have left the grid (found by another finger) and been released.
        auto it = tileMap_.find(track.first);
        if (it == tileMap_.end() || !it->second->getBoundingBox().containsPoint(point)) track.movedOff = true;
    }
    WordShow* tile = tileAt(point);
    if (!tile || !tile->isVisible() || tile->getRow() >= rows_) return;
    if (track.first < 0) {
        track.first = tile->getKey();
        // Read before the selection changes below: after pushWordChoise this tile is the last one
        // in any case, and every tap would look like a second tap on the last tile.
        track.firstWasLast = !selection_.empty() && selection_.back() == tile;
        // A touch that reaches its first tile only by moving is a swipe, not a tap.
        if (!tile->getBoundingBox().containsPoint(track.start)) track.movedOff = true;
        // Typed letters that have no tile are dropped once a finger picks a tile; the tiles
        // already in the path stay.
        if (!typedOffBoard_.empty()) {
            typedOffBoard_.clear();
            showSelection();
        }
        if (!continuesSelection(tile)) clearSelection();
    }
    pushWordChoise(tile);
}

// True for a touch that can go on from the current path: on the last tile (a tap there checks the
// word), on the one before it (a step back), or on a free neighbour, diagonals included. A tile
// deeper in the path is refused, so touching it starts a new word there.
bool WordCrossView::continuesSelection(WordShow* tile) const {
    if (selection_.empty() || tile == selection_.back() || tile == previousTile_) return true;
    if (tile->getIsSelect()) return false;
    WordShow* last = selection_.back();
    return std::abs(tile->getRow() - last->getRow()) <= 1 && std::abs(tile->getCol() - last->getCol()) <= 1;
}

WordShow* WordCrossView::tileAt(const Vec2& point) const {
    // At rest the inset boxes never overlap; while tiles drop in (every row from the top of the screen)
    // or fall, they can. Only the tile nearest the finger is offered, so one touch never takes two.
    WordShow* nearest = nullptr;
    float best = 0;
    for (const auto& [key, tile] : tileMap_) {
        if (!tile->getBox().containsPoint(point)) continue;
        const float d = tile->getPosition().distance(point);
        if (!nearest || d < best) nearest = tile, best = d;
    }
    return nearest;
}

void WordCrossView::containWord(const Vec2& point) {
    if (WordShow* tile = tileAt(point)) pushWordChoise(tile);
}

void WordCrossView::pushWordChoise(WordShow* tile) {
    // A tile the player cannot see (hidden, or below the grid where the clipping hides it) is not offered.
    if (!tile->isVisible() || tile->getRow() >= rows_) return;
    // With no path yet, any visible tile on the grid may start one; from here on a tile must
    // adjoin the last.
    if (selection_.empty()) {
        previousTile_ = nullptr;
        selection_.push_back(tile);
        setStageWordChoise(tile, true);
        showSelection();
        return;
    }
    WordShow* last = selection_.back();
    if (tile == last) return;
    // Going back to the tile before the last shortens the path by one. With C, A, T selected,
    // returning to A drops T, and C becomes the previous tile, so a further step back works the
    // same way.
    if (previousTile_ && tile == previousTile_) {
        setStageWordChoise(last, false);
        selection_.pop_back();
        previousTile_ = selection_.size() >= 2 ? selection_[selection_.size() - 2] : nullptr;
        showSelection();
        return;
    }
    if (tile->getIsSelect()) return;
    const int dr = tile->getRow() - last->getRow();
    const int dc = tile->getCol() - last->getCol();
    if (std::abs(dr) > 1 || std::abs(dc) > 1) return;
    previousTile_ = last;
    selection_.push_back(tile);
    setStageWordChoise(tile, true);
    showSelection();
}

// Keeps `currentWord_` in step with the path. Switching off removes the last letter whatever tile
// is given, so it may only be called for the last tile; the caller updates `selection_` itself.
void WordCrossView::setStageWordChoise(WordShow* tile, bool on) {
    tile->setIsSelect(on);
    tile->setTextureSelected(on);
    if (on) {
        currentWord_ += tile->getWord();
    } else {
        tile->getPathPiece()->clearLinks();
        if (!currentWord_.empty()) currentWord_.pop_back();
    }
    if (wordPreview_) wordPreview_->showWordView(currentWord_);
}

// Redraws the whole path, since adding or dropping one tile also changes the link of its
// neighbour. The preview shows the path's letters followed by the typed ones that have no tile.
void WordCrossView::showSelection() {
    if (wordPreview_) wordPreview_->showWordView(currentWord_ + typedOffBoard_, typedOffBoard_.empty());
    for (size_t i = 0; i < selection_.size(); ++i) {
        WordShow* tile = selection_[i];
        // Rows count downward while y grows upward, so the row difference is turned round: a tile
        // one row down and one column right gives (1, -1).
        auto step = [tile](const WordShow* other) {
            return Vec2(static_cast<float>(other->getCol() - tile->getCol()),
                        static_cast<float>(tile->getRow() - other->getRow()));
        };
        const Vec2 toPrevious = i > 0 ? step(selection_[i - 1]) : Vec2::ZERO;
        const Vec2 toNext = i + 1 < selection_.size() ? step(selection_[i + 1]) : Vec2::ZERO;
        tile->getPathPiece()->setLinks(toPrevious, toNext, i == 0);
    }
}

bool WordCrossView::checkWordFounded() {
    GameView* view = gameView();
    if (!view || currentWord_.empty()) return false;
    const std::vector<WordFills*>& rows = view->getWordFills();
    for (size_t i = 0; i < rows.size(); ++i) {
        WordFills* fills = rows[i];
        // `pendingFills_` keeps a row closed while its letters are in the air. If two rows hold
        // the same word, finding it again during the flight matches the second row.
        if (fills->getIsFounded() || pendingFills_.count(fills)) continue;
        if (fills->getWords() != currentWord_) continue;
        // Hands the matched row to finishSelection, which reads it only when this method returns
        // true.
        foundFills_ = fills;
        if (rows.size() >= 4) view->jumToItemWordFills(static_cast<int>(i));
        // A word found out of order still counts; the player only gets a tip. Just the row
        // directly above is looked at.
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
    for (Touch* touch : touches) {
        TouchTrack track;
        bool tracked = false;
        if (auto it = touches_.find(touch->getSerial()); it != touches_.end()) {
            // The record is copied and erased first, so the touch is forgotten whichever way it
            // ends below.
            track = it->second;
            tracked = true;
            touches_.erase(it);
        }
        if (tracked && track.first < 0) {
            // A touch that met no tile: outside the board it clears the selection, on it nothing.
            if (track.startedOutside) clearSelection();
            continue;
        }
        // A tap keeps the selection, unless it was on the last tile: that checks the word.
        if (tracked && !track.movedOff && !track.firstWasLast) continue;
        // Reached by a swipe, by a tap on the tile that was already last, or by a touch with no
        // record. Tapping C, A and T one by one only selects them; a second tap on T checks the
        // word.
        finishSelection();
    }
}

// The common end of a swipe, a second tap and Enter. The word matches an open row, is a real word
// that is no answer here, or is a miss; the selection is empty afterwards in each case.
void WordCrossView::finishSelection() {
    if (!typedOffBoard_.empty()) {
        // Letters no path spells: no tile can be found, the word is a miss.
        clearSelection();
        playEffect(kSoundError);
        return;
    }
    if (checkWordFounded()) {
        playEffect(kSoundCorrect);
        WordFills* fills = foundFills_;
        pendingFills_.insert(fills);
        const std::vector<WordFill*>& slots = fills->getLetterSlots();
        std::vector<int> keys;
        // Taken in path order before the loop below empties the selection. undoWord relies on that
        // order to pair key i with letter slot i.
        for (WordShow* tile : selection_) keys.push_back(tile->getKey());
        int k = fills->getSizeWords();
        while (!selection_.empty()) {
            // Tiles come off the end of the path, so the slots count down with them: 2, 1, 0 for a
            // row of three letters. The first letter must end on slot 0, because onTileLanded
            // books the word there.
            --k;
            WordShow* tile = selection_.back();
            // Out of the map, a flying tile can no longer be touched, chosen or moved by gravity,
            // though it is still drawn until it lands.
            tileMap_.erase(tile->getKey());
            selection_.pop_back();
            tile->getPathPiece()->clearLinks();
            // The row's own place is the fallback target for a letter whose slot is absent or has
            // no parent.
            Vec2 target = fills->getParent() ? fills->getParent()->convertToWorldSpace(fills->getPosition())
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
            tile->runActionFounded(target, [this, tile, fills, slot] { onTileLanded(tile, fills, slot); });
        }
        previousTile_ = nullptr;
        // The columns are copied before the word is taken off, as undoWord puts this copy back.
        // Gravity comes last because it reads the shortened columns.
        foundWords_.push_back({columns_, keys, fills});
        takeOffColumns(keys);
        applyGravityWord();
    } else if (!currentWord_.empty() && isRealWordNotAnswer(currentWord_)) {
        resetWordShow();
        playEffect(kRealWordSound);
        const float width = Director::getInstance()->getWinSize().width;
        GMCommon::getInstance()->showTips(kRealWordTip, 1.2f, Vec2(width * 0.5f, 300));
    } else {
        // Ending with nothing selected is silent; only a wrong word makes the error sound.
        const bool hadWord = !currentWord_.empty();
        resetWordShow();
        if (hadWord) playEffect(kSoundError);
    }
    // Emptying the path does not empty the text, neither in the loop above nor in resetWordShow,
    // so it is done here for every outcome.
    currentWord_.clear();
    typedOffBoard_.clear();
    if (wordPreview_) wordPreview_->showWordView("");
}

bool WordCrossView::isRealWordNotAnswer(const std::string& word) const {
    if (GameView* view = gameView()) {
        // An answer is left out even when its row is already found, so spelling it again counts as
        // a miss and not as a real word.
        for (const WordFills* row : view->getWordFills())
            if (row->getWords() == word) return false;
    }
    return WordDictionary::getInstance()->contains(word);
}

void WordCrossView::clearSelection() {
    resetWordShow();
    currentWord_.clear();
    typedOffBoard_.clear();
    if (wordPreview_) wordPreview_->showWordView("");
}

// One cancelled touch drops the whole selection, including tiles chosen by other fingers.
void WordCrossView::onTouchesCancelled(const std::vector<Touch*>& touches, Event* /*event*/) {
    for (Touch* touch : touches) touches_.erase(touch->getSerial());
    clearSelection();
}

// ---- keys ------------------------------------------------------------------------------------------

void WordCrossView::onEnter() {
    Layer::onEnter();
    // The pointer doubles as the mark that the listener is in place, so entering twice does not
    // register it twice.
    if (keys_) return;
    keys_ = EventListenerKeyboard::create();
    // Our own reference keeps `keys_` valid until onExit, which must both remove the listener and
    // release it.
    keys_->retain();
    keys_->onKeyPressed = [this](KeyCode key, Event* event) { onKey(key, true, event); };
    keys_->onKeyReleased = [this](KeyCode key, Event* event) { onKey(key, false, event); };
    getEventDispatcher()->addEventListenerWithFixedPriority(keys_, kKeyPriority);
}

void WordCrossView::onExit() {
    if (keys_) {
        getEventDispatcher()->removeEventListener(keys_);
        keys_->release();
        keys_ = nullptr;
    }
    // If the board leaves between press and release, a stale flag would swallow an unrelated
    // Escape release later.
    escapeTaken_ = false;
    Layer::onExit();
}

// Keys work only on a board that is set up and on screen, with the level still open and no dialog
// over it.
bool WordCrossView::takesKeys() const {
    if (!isRunning() || !clipper_) return false;
    GameView* view = gameView();
    if (!view || view->isComplete()) return false;
    Scene* scene = Director::getInstance()->getRunningScene();
    return !scene || !showsBackdrop(scene);
}

void WordCrossView::onKey(KeyCode key, bool pressed, Event* event) {
    if (key == KeyCode::ESCAPE) {
        // Escape and Back are one key: a press that cleared a selection takes its release along, so the
        // screens' Back handlers (they act on release) never hear it.
        if (pressed) {
            escapeTaken_ = takesKeys() && typeEscape();
        } else if (escapeTaken_) {
            escapeTaken_ = false;
        } else {
            return;
        }
        // A release gets this far only if its press was taken, and the flag is already lowered by
        // then, so `!pressed` has to stop it.
        if (!pressed || escapeTaken_) event->stopPropagation();
        return;
    }
    if (!pressed || !takesKeys()) return;
    bool used = false;
    const int code = static_cast<int>(key);
    if (code >= static_cast<int>(KeyCode::A) && code <= static_cast<int>(KeyCode::Z)) {
        // The letter is the distance from KeyCode::A: C is 2 past it and gives 'c'. This needs the
        // key codes from A to Z to follow one another.
        used = typeLetter(static_cast<char>('a' + (code - static_cast<int>(KeyCode::A))));
    } else if (key == KeyCode::BACKSPACE) {
        used = typeBackspace();
    } else if (key == KeyCode::TAB) {
        used = typeTab();
    } else if (key == KeyCode::ENTER) {
        used = typeEnter();
    }
    if (used) event->stopPropagation();
}

// Tries three things in turn: extend the current path, move the whole word to another path, or
// keep the letter without a tile. If the chosen C has no free A beside it but another C has,
// typing A moves the selection there.
bool WordCrossView::typeLetter(char letter) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (c < 'a' || c > 'z') return false;
    const std::string typed = currentWord_ + typedOffBoard_ + c;
    // Once some letters have no path, no longer word starting with them has one either, so further
    // letters skip the search.
    if (typedOffBoard_.empty()) {
        // Keep the current path: the first free neighbour of its last tile in reading order.
        WordShow* last = selection_.empty() ? nullptr : selection_.back();
        for (int r = 0; last && r < rows_; ++r) {
            for (int col = 0; col < cols_; ++col) {
                if (std::abs(r - last->getRow()) > 1 || std::abs(col - last->getCol()) > 1) continue;
                auto it = tileMap_.find(keyAt(r, col));
                if (it == tileMap_.end() || it->second->getIsSelect() || it->second->getWord()[0] != c)
                    continue;
                pushWordChoise(it->second);
                return true;
            }
        }
        // Otherwise the first path in reading order that spells every typed letter.
        if (std::optional<std::vector<int>> path = BoardSolver::findPath(gridState(), typed)) {
            selectPath(*path);
            return true;
        }
    }
    typedOffBoard_ += c;
    showSelection();
    return true;
}

// Letters without a tile were typed last, so they go first; after that the path shortens from its
// end.
bool WordCrossView::typeBackspace() {
    if (!typedOffBoard_.empty()) {
        typedOffBoard_.pop_back();
        showSelection();
        return true;
    }
    if (selection_.empty()) return false;
    setStageWordChoise(selection_.back(), false);
    selection_.pop_back();
    previousTile_ = selection_.size() >= 2 ? selection_[selection_.size() - 2] : nullptr;
    showSelection();
    return true;
}

// Moves the selection to the next place on the grid that spells the same word. It does nothing
// while some typed letters have no tile.
bool WordCrossView::typeTab() {
    if (!typedOffBoard_.empty() || selection_.empty()) return false;
    const std::vector<std::vector<int>> paths = BoardSolver::findPaths(gridState(), currentWord_, kTabPaths);
    if (paths.empty()) return false;
    // The paths come in reading order, one per set of tiles: find the current one by its tiles.
    std::vector<int> current;
    for (WordShow* tile : selection_) current.push_back(tile->getKey());
    // Both sides are sorted, so the comparison is by set of tiles and the order in which they were
    // chosen does not matter.
    std::sort(current.begin(), current.end());
    // If the current tiles are not among the paths returned, Tab goes to the first one. After the
    // last it wraps: with three paths, (2 + 1) % 3 is 0.
    size_t next = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::vector<int> keys = paths[i];
        std::sort(keys.begin(), keys.end());
        if (keys == current) {
            next = (i + 1) % paths.size();
            break;
        }
    }
    selectPath(paths[next]);
    return true;
}

bool WordCrossView::typeEnter() {
    if (selection_.empty() && typedOffBoard_.empty()) return false;
    finishSelection();
    return true;
}

bool WordCrossView::typeEscape() {
    if (selection_.empty() && typedOffBoard_.empty()) return false;
    clearSelection();
    return true;
}

// Replaces the selection with the given keys in order. Unlike pushWordChoise it does not check
// that tiles adjoin, so the keys must already form a path, as those from BoardSolver do.
void WordCrossView::selectPath(const std::vector<int>& keys) {
    resetWordShow();
    currentWord_.clear();
    typedOffBoard_.clear();
    for (int key : keys) {
        auto it = tileMap_.find(key);
        if (it == tileMap_.end()) continue;
        // Set before the push, so at the end it is the tile before the last and a step back with
        // the finger works on a typed word too.
        previousTile_ = selection_.empty() ? nullptr : selection_.back();
        selection_.push_back(it->second);
        setStageWordChoise(it->second, true);
    }
    showSelection();
}

// ---- grid ------------------------------------------------------------------------------------------

int WordCrossView::keyAt(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return -1;
    const std::vector<int>& column = columns_[static_cast<size_t>(col)];
    const int index = row - (rows_ - static_cast<int>(column.size()));
    return index >= 0 ? column[static_cast<size_t>(index)] : -1;
}

// Describes the board at rest, so a search is right even while tiles are still falling.
BoardSolver::State WordCrossView::gridState() const {
    std::vector<BoardSolver::TilePlace> places;
    for (int c = 0; c < cols_; ++c) {
        for (int r = 0; r < rows_; ++r) {
            const int key = keyAt(r, c);
            if (key >= 0) places.push_back({key, r, c});
        }
    }
    return BoardSolver::State::fromTiles(letters_, places);
}

// The reverse of keyAt: the row where a key comes to rest, or -1 for a key in no column.
int WordCrossView::rowOf(int key) const {
    for (const std::vector<int>& column : columns_) {
        auto it = std::find(column.begin(), column.end(), key);
        if (it != column.end())
            return rows_ - static_cast<int>(column.size()) + static_cast<int>(it - column.begin());
    }
    return -1;
}

// Puts the last found word back on the grid and returns its row; emptying that row is left to the
// caller. With nothing to undo it returns nullptr and changes nothing.
WordFills* WordCrossView::undoWord() {
    if (!canUndoWord()) return nullptr;
    FoundWord last = std::move(foundWords_.back());
    foundWords_.pop_back();
    clearSelection();
    // The saved copy is the grid just before this word. It fits only because words are taken back
    // in reverse order, latest first.
    columns_ = std::move(last.columnsBefore);
    const std::vector<WordFill*>& slots = last.fills->getLetterSlots();
    for (size_t i = 0; i < last.keys.size(); ++i) {
        const int key = last.keys[i];
        if (tileMap_.count(key)) continue;
        WordShow* tile = makeTile(key);
        if (!tile) continue;
        // makeTile sets the starting row, but the tile may have fallen before its word was found.
        // The row comes from the restored columns; the column never changes.
        const int row = rowOf(key);
        tile->setRow(row);
        const Vec2 cell = getPosition(row, tile->getCol());
        Vec2 from = cell;
        if (i < slots.size() && slots[i]->getParent())
            from = slots[i]->getParent()->convertToWorldSpace(slots[i]->getPosition());
        tile->runActionReturn(from, cell, kUndoSeconds);
    }
    for (const auto& [key, tile] : tileMap_) {
        const int row = rowOf(key);
        // The returned tiles already have their row and are skipped here, as are letters outside
        // the grid, for which rowOf gives -1.
        if (row < 0 || row == tile->getRow()) continue;
        tile->stopActionByTag(WordShow::kTagMove);
        tile->runActionGravity(kUndoSeconds, getPosition(row, tile->getCol()));
        tile->setRow(row);
    }
    return last.fills;
}

// Taking keys out is the whole fall as far as the grid is concerned, because columns are counted
// from the bottom. In a full column of 4 with keys 1, 4, 7, 10, removing 7 leaves 1, 4, 10 in rows
// 1, 2, 3: keys 1 and 4 move down a row and 10 stays.
void WordCrossView::takeOffColumns(const std::vector<int>& keys) {
    for (std::vector<int>& column : columns_) {
        column.erase(
            std::remove_if(column.begin(), column.end(),
                           [&keys](int k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); }),
            column.end());
    }
}

void WordCrossView::onTileLanded(WordShow* tile, WordFills* fills, int slot) {
    // Careful: removing the tile releases it; nothing of it may be touched afterwards.
    tile->removeFromParent();
    // Every tile is removed as it lands, but only the first letter's landing opens the row and
    // reports the word, so it is counted once.
    if (slot != 0) return;
    pendingFills_.erase(fills);
    fills->showWordFills();
    if (GameView* view = gameView()) view->onEventWin(fills->getWords());
}

// Unmarks the tiles of the path but leaves `currentWord_` and `typedOffBoard_` alone; the caller
// has to clear those.
void WordCrossView::resetWordShow() {
    while (!selection_.empty()) {
        selection_.back()->resetWord();
        selection_.pop_back();
    }
    previousTile_ = nullptr;
}

// ---- gravity ---------------------------------------------------------------------------------------

int WordCrossView::numberWordShowGravity(WordShow* tile) const {
    // The columns already hold the tiles where they come to rest: the cells below a tile that its column
    // no longer fills are the ones it falls by.
    const int col = tile->getCol();
    // Tiles below the grid belong to no column and never fall.
    if (col < 0 || col >= cols_ || tile->getRow() >= rows_) return 0;
    const std::vector<int>& column = columns_[static_cast<size_t>(col)];
    auto it = std::find(column.begin(), column.end(), tile->getKey());
    if (it == column.end()) return 0;
    const int cell = rows_ - static_cast<int>(column.size()) + static_cast<int>(it - column.begin());
    // With 5 rows and 3 keys left, the top key rests in row 5 - 3 + 0 = 2; a tile still marked as
    // in row 1 falls by 1.
    return std::max(0, cell - tile->getRow());
}

// Only right after takeOffColumns has run; before that each tile already matches its column and
// falls by 0.
void WordCrossView::setGravityForWord() {
    for (const auto& [key, tile] : tileMap_) tile->setGravity(numberWordShowGravity(tile));
}

void WordCrossView::applyGravityWord() {
    setGravityForWord();
    for (const auto& [key, tile] : tileMap_) {
        const int g = tile->getGravity();
        // A drop-in or fall still running would fight the new move: the new one starts where the tile is.
        tile->stopActionByTag(WordShow::kTagMove);
        // Runs for tiles with nothing to fall too: the line above may have stopped one halfway
        // through its drop-in, and this move brings it to its cell.
        tile->runActionGravity(kFallSeconds, getPosition(tile->getRow() + g, tile->getCol()));
        // The row changes at once, not when the fall ends, so neighbours are judged by where tiles
        // come to rest. It follows the target above, which adds the fall to the old row.
        tile->setRow(tile->getRow() + g);
        tile->setCol(tile->getCol());
        tile->setGravity(0);
    }
}

// ---- restoring -------------------------------------------------------------------------------------

int WordCrossView::restoreFoundWords(const std::vector<std::string>& found,
                                     const std::vector<std::string>& remaining) {
    // Replays the saved words in the order given, since each one was found on the grid left by
    // those before it. It stops at the first that cannot be taken off and returns how many were.
    // Nothing is added to `foundWords_`, so undoWord does not take back restored words.
    BoardSolver solver;
    int restored = 0;
    for (size_t w = 0; w < found.size(); ++w) {
        // The word to take off first, then every word still to be found after it.
        std::vector<std::string> unsolved(found.begin() + static_cast<std::ptrdiff_t>(w), found.end());
        // With found words A, B and C still to find, the first round passes A, B, C and the second
        // B, C. The index 0 given to the solver names the word to take off now.
        unsolved.insert(unsolved.end(), remaining.begin(), remaining.end());
        std::optional<BoardSolver::Move> move = solver.moveFor(gridState(), unsolved, 0);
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
        // The columns must be shortened before the next round, whose search reads the grid through
        // gridState.
        takeOffColumns(move->path);
        setGravityForWord();
        // Only the rows move here; pictures are placed once, after the last word, so the player
        // sees no falls while a level is restored.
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
