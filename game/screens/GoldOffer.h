#pragma once
// GoldOffer: what a player sees when gold is short for something (a hint, a match) and what a
// rewarded video pays.
//
//  - offer(parent): the tip "Not enough gold." (text "gold_short") and, under it, a yes/no question
//    (text "gold_offer") whose Yes watches a rewarded video. One offer at a time per parent; Back or
//    No closes it.
//  - watchVideo(): asks for the rewarded video; when it pays, the amount is added to the stored gold,
//    a "+N" coin rises in the middle of whatever screen is running then, and a play bar on that screen
//    shows the new balance. The payment may come after the screen that asked has gone, so it refers to
//    no screen of its own.

namespace engine {
class Node;
}

class GoldOffer {
  public:
    /// The name of the question dialog among its parent's children, and of the "+N" coin.
    static constexpr const char* kOfferName = "GoldOffer";
    static constexpr const char* kRewardName = "GoldReward";

    /// Shows the tip and the question over `parent` (a full-screen layer or scene).
    static void offer(engine::Node* parent);
    /// Shows the rewarded video and pays it as above.
    static void watchVideo();
    /// The "+amount" coin over the running scene (it rises and fades in 1.2 s).
    static void showReward(int amount);
};
