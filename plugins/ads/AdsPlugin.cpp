/*
 * Forwards the process-wide accessors to PluginSlot, supplying DesktopAds as the default that
 * get() builds on first use and again after install(nullptr).
 */
#include "plugins/ads/AdsPlugin.h"

#include "plugins/ads/DesktopAds.h"
#include "plugins/common/PluginSlot.h"

namespace plugins {

AdsPlugin* AdsPlugin::get() {
    return PluginSlot<AdsPlugin>::get([] { return std::unique_ptr<AdsPlugin>(new DesktopAds()); });
}

AdsPlugin* AdsPlugin::peek() {
    return PluginSlot<AdsPlugin>::peek();
}

void AdsPlugin::install(std::unique_ptr<AdsPlugin> plugin) {
    PluginSlot<AdsPlugin>::install(std::move(plugin));
}

}  // namespace plugins
