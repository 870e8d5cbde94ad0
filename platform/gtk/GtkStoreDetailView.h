#pragma once

#include <gtk/gtk.h>

#include "platform/StoreDetailView.h"

namespace zelk {

// The store detail screen on the layout's widgets. The telephone caption names the telephone field and
// the holiday caption the holiday hours for assistive technologies.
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
    };
    explicit GtkStoreDetailView(Widgets widgets) : widgets_(widgets) {}

    void show(const Texts& texts) override;

  private:
    Widgets widgets_;
};

}  // namespace zelk
