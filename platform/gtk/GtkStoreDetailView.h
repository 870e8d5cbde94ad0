// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "platform/StoreDetailView.h"
#include "platform/gtk/GtkWindowWidth.h"

namespace zelk {

// The store detail screen on the layout's widgets. The telephone caption names the telephone field and
// the holiday caption the holiday hours for assistive technologies. At desktop widths the two columns of
// the layout (the store, its hours) stand side by side in a wider clamp; on a phone one under the other.
class GtkStoreDetailView : public StoreDetailView {
  public:
    struct Widgets {
        GtkLabel* nameField = nullptr;
        GtkTextView* addressField = nullptr;
        GtkTextView* holidayOpeningTimesField = nullptr;
        GtkTextView* openingTimesColumn = nullptr;
        GtkTextView* dayNamesColumn = nullptr;
        GtkTextView* telephoneField = nullptr;
        GtkButton* backButton = nullptr;
        GtkTextView* telephoneLabel = nullptr;
        GtkLabel* holidayHoursLabel = nullptr;
        GtkLabel* openStatus = nullptr;
        GtkWidget* callButton = nullptr;
        GtkWidget* directionsButton = nullptr;
        GtkBox* columns = nullptr;
        GtkWidget* clamp = nullptr;  // an AdwClamp
    };
    static constexpr int kPhoneClamp = 640;
    static constexpr int kDesktopClamp = 880;

    explicit GtkStoreDetailView(Widgets widgets);

    void show(const Texts& texts) override;
    bool showsColumnsSideBySide() const { return sideBySide_.value_or(false); }

  private:
    void followWidth(bool desktop);

    Widgets widgets_;
    std::optional<bool> sideBySide_;
    std::unique_ptr<GtkWindowWidth> windowWidth_;
};

}  // namespace zelk
