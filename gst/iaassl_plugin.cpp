// The plugin iaassl: iaassllocate, and iaasslframe that follows its talkers.
#include <gst/gst.h>

#include "iaassl_frame.h"
#include "iaassl_locate.h"

namespace {
// Registers both elements with rank none, so neither is picked by autoplugging.
gboolean plugin_init(GstPlugin *plugin) {
    // The && stops at the first failure: if iaassllocate cannot be registered, iaasslframe is not
    // tried and the plugin fails to load.
    return gst_element_register(plugin, "iaassllocate", GST_RANK_NONE, GST_TYPE_IAASSL_LOCATE) &&
           gst_element_register(plugin, "iaasslframe", GST_RANK_NONE, GST_TYPE_IAASSL_FRAME);
}
} // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, iaassl, "Sound source localisation on the bus", plugin_init,
                  IAASSL_PLUGIN_VERSION, "Proprietary", PACKAGE, "https://camaudio.example/")
