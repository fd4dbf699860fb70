// The Chart tab's items each kind of chart card brings, by title: the table
// the menu tests compare the tab with.
#pragma once

#include <set>
#include <string>

namespace support {

// A vector chart card (no map offset set).
inline const std::set<std::string> kVectorChartItems = {"Shaded Depth",
                                                        "Chart Detail Level",
                                                        "Map Borders",
                                                        "Lat/Lon Grid",
                                                        "Spot Soundings",
                                                        "Navaids on Bird's Eye View",
                                                        "Set Simulation Position",
                                                        "Set Map Offset"};
// A lake chart card (its lake list not counted).
inline const std::set<std::string> kLakeChartItems = {"Lat/Lon Grid",
                                                      "Navaids on Bird's Eye View",
                                                      "Set Simulation Position",
                                                      "Depth Colors",
                                                      "Contour Lines",
                                                      "Depth Highlight",
                                                      "Depth Highlight Range (+/-)",
                                                      "Water Level Offset",
                                                      "Shallow Water Highlight"};

} // namespace support
