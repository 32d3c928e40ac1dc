/*
 * Runs one level: it builds the answer rows and the letter board, restores saved finds, and reacts
 * to hints, found words, undo and the win. setupData() comes first and builds the rows before the
 * board, because restoring reads them. wordsFounded_ and foundIndices_ record the finds in order
 * and feed the counter, the saved value, undo and the win test. A find that leaves words open, or
 * an undo, schedules a check of the board for a later frame, and a stuck verdict offers an undo.
 * Once complete_ is set, hints, finds, checks and undo are refused.
 */
#include "game/board/GameView.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ListView.h"
#include "game/board/WordCrossView.h"
#include "game/board/WordFills.h"
#include "game/board/WordFindWiew.h"
#include "game/core/GMCommon.h"
#include "game/core/GMConstants.h"
#include "game/core/SoundGame.h"
#include "game/core/UserData.h"
#include "game/modes/ControlLayerOffline.h"
#include "game/modes/ControlLayerOnline.h"
#include "game/modes/GameWin.h"
#include "game/ui/GMImageManager.h"

using namespace engine;

namespace {

constexpr float kRowHeight = 80.0f;
constexpr float kPanelWidth = 700.0f;
// The board's entrance is over by then; few players swipe sooner.
constexpr float kPreviewLettersDelay = 0.5f;

// Null when no scene is running or the tag is absent; callers pass the result through
// dynamic_cast, which accepts null, so one test covers a missing bar and a bar of another type.
Node* sceneChild(int tag) {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getChildByTag(tag) : nullptr;
}

void playEffect(const char* name) {
    SoundGame* sound = SoundGame::getInstance();
    if (sound->getSoundOn()) sound->playEffect(name);
}

}  // namespace

bool GameView::init() {
    return Layer::init();
}

// Guards the saved rows, which belong to the player's current chapter level only. With a stored
// level of 9, replaying level 7 gives false, so the rows saved for level 9 are neither read nor
// overwritten.
bool GameView::isNewestOfflineLevel() const {
    return typeGame_ == TYPEGAME::OFFLINE &&
           GMCommon::getInstance()->getLevelIsPlay() == UserData::getInstance()->getLevel();
}

void GameView::setupData(const DataLevel& level) {
    bottomOffset_ = 0;
    dataLevel_ = level;
    // Made before createBoardView(), because setPositionWordFills() places this label and writes
    // its first text.
    labelFounded_ = Label::createWithTTF("", kFontSFUMetaBold, 32, Size::ZERO, TextHAlignment::CENTER,
                                         TextVAlignment::TOP);
    if (labelFounded_) {
        // Dark on the light background, and in the tree's draw order: every dialog and outcome above
        // the game view covers it.
        labelFounded_->setTextColor(Color4B(74, 52, 13, 255));
        labelFounded_->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        addChild(labelFounded_);
    }
    createBoardView();
    initWordShow();
    drawPreviewLettersAhead();
}

void GameView::drawPreviewLettersAhead() {
    if (!board_ || !board_->getWordPreview()) return;
    // The home screen drew most of them already; these are the board's, after its first moves.
    scheduleOnce([this](float) { WordFindWiew::drawLettersAhead(this, dataLevel_.letters); },
                 kPreviewLettersDelay, "preview letters");
}

void GameView::createBoardView() {
    for (const std::string& word : dataLevel_.wordFinds) {
        WordFills* row = WordFills::create();
        if (!row) continue;
        row->setWords(word, true);
        row->setIsUseHint(false);
        row->setIsFounded(false);
        // Careful: the list view owns the rows only once they are added to it; hold them until then.
        row->retain();
        wordFills_.push_back(row);
    }
    restoreIndices_.clear();
    if (isNewestOfflineLevel()) {
        for (int v : UserData::getInstance()->getVectorIntWordFills()) {
            // Entries outside the rows and repeats are skipped, and the order of the rest is kept:
            // with three rows, saved values 2, 5, 2, 0 become 2, 0.
            if (v < 0 || static_cast<size_t>(v) >= wordFills_.size()) continue;
            if (std::find(restoreIndices_.begin(), restoreIndices_.end(), v) != restoreIndices_.end())
                continue;
            restoreIndices_.push_back(v);
        }
        if (!restoreIndices_.empty() && restoreIndices_.size() == wordFills_.size()) {
            // A finished level books its win and empties the key together, so this value is stale.
            log("GameView: saved rows cover the whole level; starting it afresh");
            restoreIndices_.clear();
        }
    }
    setPositionWordFills(true);
    // Ends the hold taken in the loop above. From here on wordFills_ is a list of bare pointers,
    // and the rows live as long as the list view keeps them.
    for (WordFills* row : wordFills_) row->release();
}

void GameView::initWordShow() {
    board_ = WordCrossView::create();
    if (!board_) return;
    board_->setUp(dataLevel_.letters, dataLevel_.header);
    addChild(board_);
    if (restoreIndices_.empty()) return;

    // The found words go to the board in the order they were found, the others in row order.
    std::vector<std::string> found, remaining;
    for (int v : restoreIndices_) found.push_back(wordFills_[static_cast<size_t>(v)]->getWords());
    for (size_t i = 0; i < wordFills_.size(); ++i) {
        if (std::find(restoreIndices_.begin(), restoreIndices_.end(), static_cast<int>(i)) ==
            restoreIndices_.end())
            remaining.push_back(wordFills_[i]->getWords());
    }
    // The result counts how many words, from the front of the list, the board could replay. With
    // saved rows 2, 0, 3 and a result of 2, rows 2 and 0 are shown as found and row 3 stays open.
    const int restored = board_->restoreFoundWords(found, remaining);
    for (int n = 0; n < restored; ++n) {
        WordFills* row = wordFills_[static_cast<size_t>(restoreIndices_[static_cast<size_t>(n)])];
        row->showWordFills();
        wordsFounded_.push_back(row->getWords());
        foundIndices_.push_back(restoreIndices_[static_cast<size_t>(n)]);
    }
    // The stored value still names rows that were not restored, so it is rewritten from
    // foundIndices_.
    if (static_cast<size_t>(restored) != restoreIndices_.size()) saveFoundRows();
    restoreIndices_.clear();
    updateCounter();
}

void GameView::setPositionWordFills(bool create) {
    const Size design = Director::getInstance()->getWinSize();
    const size_t n = wordFills_.size();
    // These values serve three rows or more, where the list scrolls; one or two rows get a shorter
    // list set higher up.
    float listHeight = 238, centreY = 280;
    if (n == 0) listHeight = 0, centreY = 280;
    if (n == 1) listHeight = 80, centreY = 360;
    if (n == 2) listHeight = 160, centreY = 320;
    if (n == 1) bottomOffset_ = 120;
    if (n == 2) bottomOffset_ = 70;
    // With create false only bottomOffset_ is updated. The tag test keeps a second call from
    // building another panel and list.
    if (!create || getChildByTag(kTagWordList)) return;

    const Vec2 centre(design.width * 0.5f, centreY);
    const Size panelSize(kPanelWidth, listHeight + 30);
    if (auto* panel = Scale9Sprite::createWithSpriteFrame(
            GMImageManager::getInstance()->spriteFrame(kKey_Button, "entrance_bg.png"))) {
        panel->setContentSize(panelSize);
        panel->setPosition(centre);
        addChild(panel);
    }
    if (labelFounded_) {
        // The heights above keep the label almost still: two rows give a panel of 190, so y is 320
        // + 95 + 15 = 430, one row gives 360 + 55 + 15 = 430, and three or more give 280 + 134 +
        // 15 = 429.
        labelFounded_->setPosition(Vec2(centre.x, centre.y + panelSize.height * 0.5f + 15));
        char text[96];
        std::snprintf(text, sizeof text, "------- Word Founded: 0/%d --------", static_cast<int>(n));
        labelFounded_->setString(text);
    }
    ui::ListView* list = ui::ListView::create();
    if (!list) return;
    list->setDirection(ui::ScrollView::Direction::VERTICAL);
    list->setBounceEnabled(true);
    list->setContentSize(Size(design.width, listHeight));
    list->setClippingEnabled(true);
    list->setInnerContainerSize(Size(design.width, static_cast<float>(n) * kRowHeight));
    list->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    list->setPosition(centre);
    list->setTag(kTagWordList);
    list->setScrollBarEnabled(false);
    list->setItemsMargin(10);
    list->setGravity(ui::ListView::Gravity::LEFT);  // rows centre their own letters on the screen width
    addChild(list);
    for (WordFills* row : wordFills_) list->pushBackCustomItem(row);
}

void GameView::jumToItemWordFills(int i) {
    auto* list = dynamic_cast<ui::ListView*>(getChildByTag(kTagWordList));
    if (!list || i < 0 || static_cast<size_t>(i) >= wordFills_.size()) return;
    list->jumpToItem(i, Vec2::ANCHOR_MIDDLE, Vec2::ANCHOR_MIDDLE);
}

// Serves the first row from the top that is neither found nor marked as hinted in this round. The
// price is taken and done runs only when such a row exists, and both happen before the letter
// appears.
void GameView::onEventHint(const std::function<void()>& done) {
    if (complete_) return;
    UserData* user = UserData::getInstance();
    for (size_t i = 0; i < wordFills_.size(); ++i) {
        WordFills* row = wordFills_[i];
        bool hinted = false;
        if (!row->getIsFounded() && !row->getIsUseHint()) {
            user->setGold(user->getGold() - kHintPrice);
            if (done) done();
            row->showHintLetter();
            // A list this long can be scrolled away from the row, so it is brought into view.
            if (wordFills_.size() >= 4) jumToItemWordFills(static_cast<int>(i));
            playEffect(kSoundHint);
            hinted = true;
        }
        // Reaching the last row ends the round. The test stands before the return so that a hint
        // given on the last row also resets the marks.
        if (i + 1 == wordFills_.size()) nextRoundHintLetter();
        if (hinted) return;
    }
}

void GameView::nextRoundHintLetter() {
    for (WordFills* row : wordFills_) {
        // Unfound rows become available again, except those whose getFinishHint() is true, which
        // stay marked and are passed over.
        if (!row->getIsFounded()) row->setIsUseHint(row->getFinishHint());
    }
}

void GameView::updateCounter() {
    if (!labelFounded_) return;
    char text[96];
    std::snprintf(text, sizeof text, "------- Word Founded: %d/%d --------",
                  static_cast<int>(wordsFounded_.size()), static_cast<int>(wordFills_.size()));
    labelFounded_->setString(text);
}

void GameView::saveFoundRows() const {
    std::string value;
    // Written in the order of finding, since restoring replays the words in that order: row 2
    // found before row 0 is stored as 2,0. No finds give an empty string.
    for (int index : foundIndices_) {
        if (!value.empty()) value += ',';
        value += std::to_string(index);
    }
    UserData::getInstance()->setVectorIntWordFills(value);
}

void GameView::onEventWin(const std::string& word) {
    if (complete_) return;
    // The row just revealed: the first found row of this word not yet counted.
    for (size_t i = 0; i < wordFills_.size(); ++i) {
        // The row must already be revealed when this runs. If rows 1 and 4 share an answer and row
        // 1 is counted, the search passes it and records row 4, so each row is booked once.
        if (!wordFills_[i]->getIsFounded() || wordFills_[i]->getWords() != word) continue;
        if (std::find(foundIndices_.begin(), foundIndices_.end(), static_cast<int>(i)) != foundIndices_.end())
            continue;
        foundIndices_.push_back(static_cast<int>(i));
        break;
    }
    wordsFounded_.push_back(word);
    updateCounter();
    closeStuckTip();
    const int found = static_cast<int>(wordsFounded_.size());
    // Reported before the win test, so the last word reaches the match bar too.
    reportToMatchBar(found);
    if (static_cast<size_t>(found) != wordFills_.size()) {
        if (isNewestOfflineLevel()) saveFoundRows();
        scheduleCheck();
        return;
    }
    // Set before anything is booked, so a repeated event cannot pay or advance the level twice.
    complete_ = true;
    if (typeGame_ == TYPEGAME::OFFLINE) {
        // Gold, level and the saved rows are booked in one store transaction.
        const UserData::OfflineWin won = UserData::getInstance()->bookOfflineWin(
            GMCommon::getInstance()->getLevelIsPlay(), static_cast<int>(dataLevel_.wordFinds.size()));
        // Only the animation: the gold is already booked, unlike in updateGold(), which adds it
        // and then flies the coins.
        if (won.goldPaid > 0) flyCoins(Vec2(400, 500), won.goldPaid, 0.8f);
    } else {
        increaseLevel();
    }
    onRunActionWin();
    if (auto* bar = dynamic_cast<ControlLayerOnline*>(sceneChild(kTagControlOnline))) bar->pause();
}

void GameView::scheduleCheck() {
    // The tiles of the word have just landed: the check starts in the next frame, outside the action
    // pass. One under way is about a board that is no more.
    dropCheck();
    scheduleOnce([this](float) { startCheck(); }, 0, "board check");
}

void GameView::startCheck() {
    // While a word is in flight the grid is not settled, so no search starts from it.
    if (complete_ || !board_ || board_->hasWordsInFlight()) return;
    check_ = std::make_unique<BoardCheck>(board_->gridState(), wordsLeft(), checkBudget_);
    // The first slice runs at once. If it settles the verdict, check_ is already null and no
    // per-frame slice is scheduled.
    stepCheck();
    if (check_) schedule([this](float) { stepCheck(); }, "board check slice");
}

void GameView::stepCheck() {
    if (!check_) return;
    if (complete_ || !board_) {
        dropCheck();
        return;
    }
    // False means the search needs more frames. With a budget of 5000 states and 500 per frame, a
    // search that uses up its budget is spread over about ten slices.
    if (!check_->step(checkStatesPerFrame_)) return;
    // Read before dropCheck(), which destroys the search that holds it.
    const BoardCheck::Verdict verdict = check_->verdict();
    dropCheck();
    // A word swiped meanwhile checks again when it lands.
    if (!board_->hasWordsInFlight()) offerUndoIf(verdict);
}

void GameView::dropCheck() {
    check_.reset();
    unschedule("board check slice");
}

std::vector<std::string> GameView::wordsLeft() const {
    std::vector<std::string> left;
    // A word that stands in two open rows is listed twice, because it has to be found twice.
    for (WordFills* row : wordFills_)
        if (!row->getIsFounded()) left.push_back(row->getWords());
    return left;
}

BoardCheck::Verdict GameView::checkBoard() {
    if (complete_ || !board_) return BoardCheck::Verdict::Unknown;
    // This check runs to its end in one call, so a sliced one still under way would only report on
    // the same board again.
    dropCheck();
    const BoardCheck::Verdict verdict = BoardCheck::check(board_->gridState(), wordsLeft(), checkBudget_);
    offerUndoIf(verdict);
    return verdict;
}

void GameView::offerUndoIf(BoardCheck::Verdict verdict) {
    // Unknown proves nothing, so it offers no undo, just like CanFinish. An open tip is not
    // doubled, and without a word to take back its button would have nothing to do.
    if (verdict != BoardCheck::Verdict::Stuck || stuckTip_ || !board_->canUndoWord()) return;
    const float width = Director::getInstance()->getWinSize().width;
    stuckTip_ = GMCommon::getInstance()->showTipsWithButton(
        kStuckTip, kUndoButton, [this] { undoLastWord(); }, Vec2(width * 0.5f, 300));
}

void GameView::closeStuckTip() {
    if (stuckTip_) stuckTip_->removeFromParent();
    // The pointer also marks that a tip is open; left set, it would keep offerUndoIf() from
    // showing another.
    stuckTip_.reset();
}

bool GameView::undoLastWord() {
    if (complete_ || !board_ || !board_->canUndoWord()) return false;
    // The board chooses the word and names its row; the lists here are then brought into line with
    // it.
    WordFills* row = board_->undoWord();
    if (!row) return false;
    closeStuckTip();
    const auto at = std::find(wordFills_.begin(), wordFills_.end(), row);
    const int index = static_cast<int>(at - wordFills_.begin());
    // The row's last entry in the found lists: equal answers make the word alone ambiguous.
    if (auto it = std::find(foundIndices_.rbegin(), foundIndices_.rend(), index); it != foundIndices_.rend())
        foundIndices_.erase(std::next(it).base());
    // A reverse iterator's base() points one past its element, so std::next(it).base() is the
    // element itself. With finds A, B, A, undoing A erases the last entry and leaves A, B.
    if (auto it = std::find(wordsFounded_.rbegin(), wordsFounded_.rend(), row->getWords());
        it != wordsFounded_.rend())
        wordsFounded_.erase(std::next(it).base());
    row->hideWordFills();
    updateCounter();
    if (isNewestOfflineLevel()) saveFoundRows();
    // The bar gets the new total and not a difference, so an undo lowers it.
    reportToMatchBar(static_cast<int>(wordsFounded_.size()));
    // Several words may have been found since the board stranded: the one before may be stuck too.
    scheduleCheck();
    return true;
}

// Ends play without booking a win. complete_ stops this view's reactions, but the board has its
// own listeners, which are paused separately.
void GameView::stopPlay() {
    complete_ = true;
    dropCheck();
    closeStuckTip();
    if (!board_) return;
    board_->resetWordShow();
    getEventDispatcher()->pauseEventListenersForTarget(board_, true);
}

void GameView::updateGold(const Vec2& pos, int amount, float duration) {
    if (amount == 0 || typeGame_ != TYPEGAME::OFFLINE) return;
    UserData* user = UserData::getInstance();
    // Replays pay nothing: with a stored level of 5, playing level 3 returns here.
    if (GMCommon::getInstance()->getLevelIsPlay() < user->getLevel()) return;
    user->addGold(amount);
    flyCoins(pos, amount, duration);
}

void GameView::flyCoins(const Vec2& pos, int amount, float duration) {
    if (auto* bar = dynamic_cast<ControlLayerOffline*>(sceneChild(kTagControlOffline)))
        bar->effectPlusGold(pos, amount, duration);
}

void GameView::onRunActionWin() {
    if (isNewestOfflineLevel()) UserData::getInstance()->setVectorIntWordFills("");
    // The wait is an action on this view, so the captured this is valid when it fires.
    runAction(Sequence::create(DelayTime::create(kHandOverDelay), CallFunc::create([this] { handOver(); })));
}

void GameView::handOver() {
    Node* outcome = nullptr;
    // A factory, when set, replaces the built-in GameWin for every mode. If the outcome is null,
    // nothing is added and the label stays visible, but the sound still plays.
    if (outcomeFactory_) {
        outcome = outcomeFactory_(typeGame_);
    } else {
        GameWin* win = GameWin::create();
        if (win) {
            switch (typeGame_) {
                case TYPEGAME::OFFLINE:
                    win->winOffline();
                    break;
                case TYPEGAME::CHALLENGE:
                    win->winChallenge();
                    break;
                case TYPEGAME::ONLINE:
                    win->finishOnline(true);
                    break;
            }
        }
        outcome = win;
    }
    if (outcome) {
        addChild(outcome);
        // The outcome's veil would only dim it; the outcome tells the result itself.
        if (labelFounded_) labelFounded_->setVisible(false);
    }
    playEffect(kSoundClear);
}

void GameView::increaseLevel() {
    // A chapter level books its win with its gold (onEventWin); a match stores nothing here.
    if (typeGame_ != TYPEGAME::CHALLENGE) return;
    const std::tm date = GMCommon::getInstance()->getDateTime();
    // std::tm counts years from 1900 and months from 0, so tm_year 125 and tm_mon 0 are booked as
    // 2025 and 1.
    UserData::getInstance()->bookChallengeWin(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
}

void GameView::reportToMatchBar(int found) {
    if (typeGame_ != TYPEGAME::ONLINE) return;
    // A callback, when set, takes the place of the bar in the scene, so the count is not delivered
    // twice.
    if (matchReport_) {
        matchReport_(found);
        return;
    }
    if (auto* bar = dynamic_cast<ControlLayerOnline*>(sceneChild(kTagControlOnline)))
        bar->updateEXP(true, found);
}
