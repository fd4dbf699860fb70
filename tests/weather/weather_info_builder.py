#!/usr/bin/python3
"""The weather information lines of a place or a grid cell, built from the
rules of the information panel's weather text, apart from the unit's code.

  weather_info_builder.py city NAME RECORDHEX ADVISORY
  weather_info_builder.py grid CURRENT ADVISORY VALID

Prints the lines up to (not including) the two position lines, one a line
in brackets. Each line holds at most 43 characters. NAME "-" stands for a
place that is not specified (id 511).
"""
import sys

ADVISORIES = {
    0: "Tornado Watch", 1: "Tornado", 17: "Inland Hurricane Wind", 18: "Hurricane Force Wind",
    19: "Hurricane", 20: "Typhoon", 32: "Severe T'Storm Watch", 33: "Severe Thunderstorm",
    34: "Storm", 35: "Tropical Storm", 36: "Inland Tropical Storm", 37: "Dust Storm",
    48: "Flood Watch", 49: "Flash Flood", 50: "Coastal Flood", 51: "Lake Shore Flood",
    52: "High Surf", 53: "Flood", 64: "Winter Watch", 65: "Heavy Snow", 66: "Heavy Sleet",
    67: "Lake Effect Snow", 68: "Freeze", 69: "Heavy Freezing Spray", 70: "Blizzard",
    71: "Ice Storm", 72: "Winter Storm", 80: "Wind Watch", 81: "High Wind", 82: "Wind Chill",
    83: "Gale", 97: "Excessive Heat", 112: "Other Watch", 113: "Red Flag", 114: "Tsunami",
    115: "Avalanche", 116: "Special Marine", 117: "Earthquake", 118: "Law Enforcement",
    119: "Hazardous Materials", 120: "Nuclear Power Plant", 121: "Radiological Hazard",
    122: "Civil Danger", 123: "Fire", 124: "Shelter In Place", 125: "Volcano",
    126: "Other Alert", 128: "None"}
CITY_WEATHER = ["Clear", "Haze", "Fog", "Drizzle/Mist", "Rain", "Hail", "Heavy Rain",
                "Freezing Rain", "Snow", "Heavy Snow", "Dust/Sand", "Smoke/Ash", "Thunderstorm",
                "Tornado Funnel Cloud", "Not Used", "No Data"]
DIRECTIONS = ["N", "NE", "E", "SE", "S", "SW", "W", "NW"]
CITY_VISIBILITY = ["No Data", "more than 2 miles", "2 miles or less", "1 mile or less"]
SKY = ["No Data", "Clear", "Mostly Clear", "Partly Cloudy", "Mostly Cloudy", "Cloudy"]
POP = ["0-5%", "10%", "20%", "30%", "40-50%", "60-70%", "80-100%", "No Data"]
CURRENT = ["Clear", "Partly Cloudy", "Cloudy", "Fog", "Moderate Rain", "Freezing Rain", "Snow",
           "No Data", "No Data", "Mostly Cloudy", "Light Rain", "Heavy Fog", "Heavy Rain",
           "Heavy Frz Rain/Ice", "Heavy Snow"]
WINDS = ["None/Low", "Moderate", "Heavy/Dangerous"]
GRID_VISIBILITY = ["Good", "Patchy", "Marginal", "Very Poor"]
ROADS = ["Clear", "Flooded", "Slippery", "No Data", "Patchy Ice", "Ice", "Snow", "Heavy Snow"]
FORECAST = ["No Precipitation", "Rain", "Mixed", "Snow"]
DEG_F = "\u00b0F"


def entry(table, i):
    return table[i] if i < len(table) else "No Data"


def advisory(code):
    return ADVISORIES.get(code, "Unknown Advisory")


def wind(direction, speed):
    tail = "No Data" if speed == 15 else " %d%s" % (speed * 5, "mph")
    return "    %s: %s " % ("Wind", entry(DIRECTIONS, direction)) + tail


def city(name, r, adv):
    if name == "-":
        return ["City Not Specified", " "]
    out = ["City:" + name]
    if r[4] & 0x1F == 0:
        return out + ["No Weather Data Found", " "]
    out += ["Alerts: " + advisory(adv >> 8), "Current Conditions:",
            "    " + entry(CITY_WEATHER, r[9] >> 4),
            "    Temp: %d%s" % (r[5], DEG_F), "    Dew Point: %d%s" % (r[6], DEG_F),
            wind(r[8] & 7, r[7] & 15),
            "    Visibility: " + entry(CITY_VISIBILITY, (r[8] >> 3) & 3),
            "    %s Skies" % entry(SKY, r[9] & 7)]
    for d in (1, 2, 3):
        for night in (0, 1):
            w = 2 * (d - 1) + night
            p0, p1, p2 = r[10 + 3 * w], r[11 + 3 * w], r[12 + 3 * w]
            out += [" ", "%s %d" % ("Forecast-Night" if night else "Forecast-Day", d),
                    "    Temp: %d%s" % (p0, DEG_F),
                    "    " + entry(SKY, p1 >> 5) + (", T'Storm" if p2 & 0x80 else " "),
                    "    Precipitation: " + entry(POP, p1 & 7),
                    wind((p2 >> 4) & 7, p2 & 15)]
    return out + [" "]


def grid(cur, adv, valid):
    if not valid:
        return ["No Weather Data Found"]
    out = ["Alerts: ", "    " + advisory(adv >> 8)]
    if adv & 0x40:
        out.append("    Storm in Cell within 30 min")
    out.append("Current Conditions: ")
    code = (cur >> 8) & 15
    if code in (7, 15):
        return out + ["No Weather Data Found"]
    out.append("    " + CURRENT[code])
    if cur & 0x2000:
        out.append("    Lightning reported")
    out += ["    Wind: " + entry(WINDS, adv & 3),
            "    Visibility: " + GRID_VISIBILITY[(adv >> 4) & 3],
            "    Hail/Shear: " + ("Possible" if cur & 5 else "None"),
            "    Roads: " + ROADS[((cur >> 5) & 3) | ((cur >> 14) & 1)]]
    if cur & 0x10:
        out.append("           Major Roads Closed")
    return out + ["30 Minute Forecast:", "    " + FORECAST[(adv >> 2) & 3]]


def main():
    if sys.argv[1] == "city":
        lines = city(sys.argv[2], bytes.fromhex(sys.argv[3]), int(sys.argv[4], 0))
    else:
        lines = grid(int(sys.argv[2], 0), int(sys.argv[3], 0), sys.argv[4] == "1")
    for line in lines:
        sys.stdout.write("[%s]\n" % line[:43])


if __name__ == "__main__":
    main()
