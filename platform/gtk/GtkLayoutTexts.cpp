// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkLayoutTexts.h"

#include <cstring>
#include <utility>

#include "platform/Translation.h"

namespace zelk {

namespace {

// Collects the translatable texts of chosen objects from a layout resource and writes their
// translations to the built objects. The constructor runs GLib's markup parser over the XML, and
// the three callbacks share one Reading that fills texts_. apply then looks up each entry with
// gettext and sets the result on the builder's object. The source texts are kept because they are
// the lookup keys, so apply can run again after a change of language.
constexpr const char* kAccessibleLabel = "accessible-label";

// The callbacks' state. wanted and texts refer to data of the constructor, which outlives the
// parse; text is the entry being built until its property closes.
struct Reading {
    const std::set<std::string>& wanted;
    std::vector<GtkLayoutTexts::Text>& texts;
    std::vector<std::string> objects;  // the ids of the open objects, innermost last ("" for none)
    bool inAccessibility = false;
    bool inText = false;
    GtkLayoutTexts::Text text;
};

void startElement(GMarkupParseContext*, const char* element, const char** names, const char** values,
                  gpointer data, GError**) {
    auto* reading = static_cast<Reading*>(data);
    auto attribute = [&](const char* wanted) -> const char* {
        for (int i = 0; names[i] != nullptr; ++i) {
            if (std::strcmp(names[i], wanted) == 0) {
                return values[i];
            }
        }
        return nullptr;
    };
    if (std::strcmp(element, "object") == 0) {
        const char* id = attribute("id");
        // An object without an id is pushed too, so that each closing tag pops its own entry and
        // its properties are not credited to the object around it.
        reading->objects.emplace_back(id ? id : "");
    } else if (std::strcmp(element, "accessibility") == 0) {
        reading->inAccessibility = true;
    } else if (std::strcmp(element, "property") == 0 && !reading->objects.empty()) {
        const char* translatable = attribute("translatable");
        const char* name = attribute("name");
        const std::string& object = reading->objects.back();
        // Inside an accessibility element only the label counts; outside it, any translatable
        // property of a wanted object does.
        if (translatable && g_ascii_strcasecmp(translatable, "yes") == 0 && name &&
            reading->wanted.count(object) && (!reading->inAccessibility || std::strcmp(name, "label") == 0)) {
            const char* context = attribute("context");
            reading->text = GtkLayoutTexts::Text{object, reading->inAccessibility ? kAccessibleLabel : name,
                                                 context ? context : "", ""};
            reading->inText = true;
        }
    }
}

void endElement(GMarkupParseContext*, const char* element, gpointer data, GError**) {
    auto* reading = static_cast<Reading*>(data);
    if (std::strcmp(element, "object") == 0 && !reading->objects.empty()) {
        reading->objects.pop_back();
    } else if (std::strcmp(element, "accessibility") == 0) {
        reading->inAccessibility = false;
    } else if (std::strcmp(element, "property") == 0 && reading->inText) {
        reading->inText = false;
        reading->texts.push_back(std::move(reading->text));
    }
}

// The text is not null-terminated, hence the length. Appending also joins text that arrives in
// several pieces.
void textOf(GMarkupParseContext*, const char* text, gsize length, gpointer data, GError**) {
    auto* reading = static_cast<Reading*>(data);
    if (reading->inText) {
        reading->text.text.append(text, length);
    }
}

}  // namespace

GtkLayoutTexts::GtkLayoutTexts(const char* resourcePath, std::set<std::string> objectIds) {
    g_autoptr(GBytes) layout = g_resources_lookup_data(resourcePath, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    // Without the resource texts_ stays empty, and apply does nothing.
    if (!layout) {
        return;
    }
    Reading reading{objectIds, texts_, {}, false, false, {}};
    const GMarkupParser parser{&startElement, &endElement, &textOf, nullptr, nullptr};
    GMarkupParseContext* context =
        g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &reading, nullptr);
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(layout, &size));
    g_markup_parse_context_parse(context, bytes, static_cast<gssize>(size), nullptr);
    g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
}

void GtkLayoutTexts::apply(GtkBuilder* builder) const {
    for (const Text& text : texts_) {
        GObject* object = gtk_builder_get_object(builder, text.objectId.c_str());
        if (!object) {
            continue;
        }
        // gettext returns the source text when it has no translation. The context tells apart
        // equal source texts that need different translations.
        const char* translated = text.context.empty()
                                     ? g_dgettext(GETTEXT_PACKAGE, text.text.c_str())
                                     : g_dpgettext2(GETTEXT_PACKAGE, text.context.c_str(), text.text.c_str());
        // The accessible label is no GObject property, so g_object_set cannot reach it.
        if (text.property == kAccessibleLabel) {
            gtk_accessible_update_property(GTK_ACCESSIBLE(object), GTK_ACCESSIBLE_PROPERTY_LABEL, translated,
                                           -1);
        } else {
            g_object_set(object, text.property.c_str(), translated, nullptr);
        }
    }
}

}  // namespace zelk
