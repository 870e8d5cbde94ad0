// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <set>
#include <string>
#include <vector>

namespace zelk {

// The translatable texts that a GtkBuilder layout gives some of its objects (their properties and
// accessible labels), read from the layout itself, so that they can be set again in the app's language of
// the moment: GtkBuilder translates them once, when it builds the layout. Texts that the screens set
// themselves (the shop's captions, say) are not among the objects named.
class GtkLayoutTexts {
  public:
    // The layout in the resource at path; the objects by id.
    GtkLayoutTexts(const char* resourcePath, std::set<std::string> objectIds);

    // Sets every text again, translated now, on the objects of builder.
    void apply(GtkBuilder* builder) const;

    struct Text {
        std::string objectId;
        std::string property;  // the property, or "accessible-label"
        std::string context;
        std::string text;
    };
    const std::vector<Text>& texts() const { return texts_; }

  private:
    std::vector<Text> texts_;
};

}  // namespace zelk
