#pragma once

// The object names of the drawer, which the end-to-end programs find it by.

namespace tarvik {

inline constexpr const char *kDrawerRowName = "drawerRow";
inline constexpr const char *kDrawerRowLabelName = "drawerRowLabel";
inline constexpr const char *kNavigationDrawerName = "navigationDrawer";
inline constexpr const char *kDrawerToggleName = "drawerToggle";
inline constexpr const char *kDrawerUserName = "drawerName";
inline constexpr const char *kDrawerLogoutName = "drawerLogout";

} // namespace tarvik
