/*
 * Forwards the static accessors to the PluginSlot for FacebookPlugin, naming DesktopFacebook as
 * the default.
 */
#include "plugins/facebook/FacebookPlugin.h"

#include "plugins/common/PluginSlot.h"
#include "plugins/facebook/DesktopFacebook.h"

namespace plugins {

FacebookPlugin* FacebookPlugin::get() {
    // Passes a factory, so the default is built only if the slot calls it.
    return PluginSlot<FacebookPlugin>::get(
        [] { return std::unique_ptr<FacebookPlugin>(new DesktopFacebook()); });
}

FacebookPlugin* FacebookPlugin::peek() {
    return PluginSlot<FacebookPlugin>::peek();
}

void FacebookPlugin::install(std::unique_ptr<FacebookPlugin> plugin) {
    PluginSlot<FacebookPlugin>::install(std::move(plugin));
}

}  // namespace plugins
