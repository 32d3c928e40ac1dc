/*
 * Routes access to the review plug-in through PluginSlot, with DesktopReview as the default, and
 * lets ReviewDouble put itself there.
 */
#include "plugins/review/ReviewPlugin.h"

#include "plugins/common/PluginSlot.h"
#include "plugins/review/DesktopReview.h"
#include "plugins/review/ReviewDouble.h"

namespace plugins {

ReviewPlugin* ReviewPlugin::get() {
    return PluginSlot<ReviewPlugin>::get([] { return std::unique_ptr<ReviewPlugin>(new DesktopReview()); });
}

ReviewPlugin* ReviewPlugin::peek() {
    return PluginSlot<ReviewPlugin>::peek();
}

void ReviewPlugin::install(std::unique_ptr<ReviewPlugin> plugin) {
    PluginSlot<ReviewPlugin>::install(std::move(plugin));
}

ReviewDouble* ReviewDouble::install() {
    // Keeps the concrete type for the caller, since the ReviewPlugin interface has no call
    // counters.
    auto* review = new ReviewDouble();
    ReviewPlugin::install(std::unique_ptr<ReviewPlugin>(review));
    return review;
}

}  // namespace plugins
