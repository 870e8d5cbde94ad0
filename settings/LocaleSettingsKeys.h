// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zelk::keys {

// Keys of the stored locale settings of one locale.
inline constexpr const char* productsButton = "productsButton";
inline constexpr const char* findStoresButton = "findStoresButton";
inline constexpr const char* basketButton = "basketButton";
inline constexpr const char* catalogueButton = "catalogueButton";
inline constexpr const char* moreItems = "moreItems";
inline constexpr const char* moreButtonTitle = "moreButtonTitle";
inline constexpr const char* host = "host";
inline constexpr const char* autosuggestURL = "autosuggestURL";
inline constexpr const char* searchURL = "searchURL";
inline constexpr const char* searchLabel = "searchLabel";
inline constexpr const char* searchNoResultsLabel = "searchNoResultsLabel";
inline constexpr const char* errorTitle = "errorTitle";
inline constexpr const char* errorDescription = "errorDescription";
inline constexpr const char* storeLocatorURL = "storeLocatorURL";
inline constexpr const char* holidayHoursLabel = "holidayHoursLabel";
inline constexpr const char* telephoneLabel = "telephoneLabel";
inline constexpr const char* backLabel = "backLabel";

// Members of a menu entry.
inline constexpr const char* menuEntryTitle = "title";
inline constexpr const char* menuEntryUrl = "url";

// The user default holding the app's user-agent string (registration domain only).
inline constexpr const char* userAgentDefault = "UserAgent";

}  // namespace zelk::keys
