#!/usr/bin/env python3
"""Makes the example wells: a digital surface card for each, its tablet trace
and the operator's answers for a whole analysis.

    python3 examples/make_cards.py [--trace build/pumpcard-trace] [--cards-only]

For every well below it writes, in examples/NAME/:
  card.csv     the surface card, "position,load" (inches, pounds), 1 point a line
  trace.tab    its tablet trace, made by pumpcard-trace (records for --tablet)
  answers.txt  every answer of the dialogue, one a line (standard input)
  README.md    the well in words
With --cards-only only card.csv is written. Python 3, standard library only.

The card model (one stroke, points evenly spaced in time):
  - Polished rod position: harmonic, u(t) = S/2 (1 - cos wt), w = 2 pi N / 60,
    from the bottom of the stroke (t = 0) to the top (t = T/2) and back.
  - Rod weight: the buoyant weight of the rods, sum of W_i (1 - G / rho_i)
    with rho = 7.874 for steel and 153 / 62.4 for fiberglass (specific
    gravities); the rod weights per foot are the program's own (steel table,
    fiberglass at 153 lb per cubic foot).
  - Fluid load on the plunger: Fo = Ap (THP + 0.433 G WFD), the pressure
    difference across the plunger with the working fluid level WFD feet below
    the surface.
  - Rod stretch under Fo: delta = Fo * sum(L_i / (E_i A_i)). On the upstroke
    the rods pick the fluid load up while the polished rod rises through delta;
    on the downstroke they give it back while it falls through delta, starting
    at the top for a full pump or, for a pump that is pumped off (fillage f < 1),
    only when the plunger meets the fluid, (1 - f)(S - delta) below the top.
  - The fluid load reaches the polished rod through the first mode of the rod
    string: a damped oscillator of the string's natural frequency
    f_n = 1 / (4 sum(L_i / a_i)) (a quarter wave, fixed at the pump) and damping
    ratio zeta, driven by the quasi-static load above and run to its periodic
    state; the quick load changes leave a lightly damped vibration on the card.
  - Friction of the rods, the stuffing box and the plunger, in proportion to
    the rods' speed: F_f sin wt, against the motion (heavier going up).
  - Rod inertia: W S N^2 / 70500 cos wt (the rods' weight times the polished
    rod acceleration over g: heavier at the bottom, lighter at the top).
  - Dynamometer noise: a few pounds, from a fixed seed.
The valve tests are those the model implies: standing valve SV = the buoyant
rod weight, travelling valve TV = SV + Fo; the counterbalance effect is that of
a unit balanced near the card's mean load.
"""

import argparse
import math
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

STEEL, FIBERGLASS = 1, 2
STEEL_LB_PER_FT = {1.25: 4.538, 1.125: 3.676, 1.0: 2.904, 0.875: 2.224, 0.75: 1.634, 0.625: 1.135, 0.5: 0.726}
MODULUS = {STEEL: 30.5e6, FIBERGLASS: 7.2e6}          # psi
WAVE_SPEED = {STEEL: 195600.0, FIBERGLASS: 177270.0}  # in/s
SPECIFIC_GRAVITY = {STEEL: 7.874, FIBERGLASS: 153 / 62.4}
MATERIAL = {STEEL: "steel", FIBERGLASS: "fiberglass"}

WELLS = [
    {
        "folder": "steel-normal",
        "name": "Example Steel Normal",
        "about": "A normal steel string with a full pump: the card is the familiar leaning "
                 "parallelogram, the load picked up over the rod stretch at the bottom and "
                 "released over it at the top, with a light rod vibration on both halves.",
        "sections": [(0.875, 2000, STEEL), (0.75, 2600, STEEL)],
        "gravity": 1.0, "enter_gravity": False,
        "spm": 8.5, "stroke": 86, "plunger": 1.5, "thp": 100,
        "fluid_depth": 4100, "fillage": 1.0, "zeta": 0.08, "ringing": 0.12, "friction": 250,
        "balance": 0.48, "points": 400, "start": 0.0, "export": "steel.prn",
    },
    {
        "folder": "tapered-fiberglass",
        "name": "Example Tapered Fiberglass",
        "about": "A tapered string of fiberglass rods on top of steel rods and steel sinker "
                 "bars. Fiberglass stretches about four times as much as steel, so the rods "
                 "take up the fluid load over a long part of the stroke and the card leans "
                 "far over. The card "
                 "file starts at the top of the stroke, as some controllers record it; "
                 "pumpcard-trace starts the trace at the bottom. The fluid gravity is "
                 "entered, because the gravity calculated from the standing valve test "
                 "assumes steel rods.",
        "sections": [(1.0, 3750, FIBERGLASS), (0.875, 1000, STEEL), (1.5, 250, STEEL)],
        "gravity": 1.02, "enter_gravity": True,
        "spm": 7, "stroke": 144, "plunger": 1.5, "thp": 80,
        "fluid_depth": 4400, "fillage": 1.0, "zeta": 0.08, "ringing": 0.08, "friction": 300,
        "balance": 0.52, "points": 300, "start": 0.5, "export": "fiber.prn",
    },
    {
        "folder": "fluid-pound",
        "name": "Example Fluid Pound",
        "about": "A pumped-off well: the fluid level is down at the pump and the barrel fills "
                 "only about half way. On the downstroke the plunger travels through the "
                 "empty part of the barrel carrying the fluid load, so the load stays high "
                 "until well into the downstroke, then drops sharply when the plunger "
                 "strikes the fluid, which sets the rods ringing.",
        "sections": [(1.0, 1400, STEEL), (0.875, 1600, STEEL), (0.75, 2500, STEEL)],
        "gravity": 0.9, "enter_gravity": False,
        "spm": 8.5, "stroke": 100, "plunger": 1.75, "thp": 60,
        "fluid_depth": 5400, "fillage": 0.55, "zeta": 0.08, "ringing": 0.2, "friction": 350,
        "balance": 0.40, "points": 250, "start": 0.0, "export": "pound.prn",
    },
]


def rod_pounds_per_foot(diameter, material):
    if material == FIBERGLASS:
        return 12 * math.pi * 153 * diameter ** 2 / 6912
    if diameter == 1.5:
        return 12 * math.pi * 533 * diameter ** 2 / 6912
    return STEEL_LB_PER_FT[diameter]


def well_figures(well):
    """The rod weights, fluid load, stretch and vibration of the model."""
    g = well["gravity"]
    weight = sum(rod_pounds_per_foot(d, m) * ft for d, ft, m in well["sections"])
    buoyant = sum(rod_pounds_per_foot(d, m) * ft * (1 - g / SPECIFIC_GRAVITY[m]) for d, ft, m in well["sections"])
    plunger_area = math.pi / 4 * well["plunger"] ** 2
    fluid_load = plunger_area * (well["thp"] + 0.433 * g * well["fluid_depth"])
    compliance = sum(12 * ft / (MODULUS[m] * math.pi / 4 * d ** 2) for d, ft, m in well["sections"])
    travel_time = sum(12 * ft / WAVE_SPEED[m] for d, ft, m in well["sections"])
    return {
        "weight": weight, "buoyant": buoyant, "fluid_load": fluid_load,
        "stretch": fluid_load * compliance, "natural_frequency": 1 / (4 * travel_time),
        "depth": sum(ft for _, ft, _ in well["sections"]),
    }


def clamp01(value):
    return min(1.0, max(0.0, value))


def make_card(well, figures):
    """The card's points, (position in, load lb), in time order from `start`
    (a fraction of the stroke's period: 0 at the bottom, 0.5 at the top)."""
    stroke, spm = well["stroke"], well["spm"]
    period = 60 / spm
    omega = 2 * math.pi / period
    delta, fluid = figures["stretch"], figures["fluid_load"]
    release_end = (stroke - (1 - well["fillage"]) * (stroke - delta)) - delta

    def position(t):
        return stroke / 2 * (1 - math.cos(omega * t))

    def quasi_static_fluid(t):
        u = position(t)
        if (t % period) < period / 2:
            return fluid * clamp01(u / delta)
        return fluid * clamp01((u - release_end) / delta)

    # Each load change ends at a moment of the stroke and leaves the rods
    # ringing: (the moment, the change in load).
    def upstroke_time(u):
        return math.acos(1 - 2 * u / stroke) / omega

    events = [(upstroke_time(delta), fluid), (period - upstroke_time(release_end), -fluid)]
    wn = 2 * math.pi * figures["natural_frequency"]

    def vibration(t):
        total = 0.0
        for moment, change in events:
            for strokes_ago in range(4):  # the ringing of earlier strokes closes the card
                since = (t - moment) % period + strokes_ago * period
                total += well["ringing"] * change * math.exp(-well["zeta"] * wn * since) * math.sin(wn * since)
        return total

    noise = random.Random(well["folder"])
    inertia = figures["weight"] * stroke * spm ** 2 / 70500
    points = []
    for i in range(well["points"]):
        t = (well["start"] + i / well["points"]) * period
        load = (figures["buoyant"] + quasi_static_fluid(t) + vibration(t) + inertia * math.cos(omega * t)
                + well["friction"] * math.sin(omega * t) + noise.uniform(-5, 5))
        points.append((round(position(t), 2), round(load)))
    return points


def card_text(well, figures, points):
    lines = [
        "# %s: digital surface card, one stroke, %d points evenly spaced in time." % (well["name"], len(points)),
        "# Made by examples/make_cards.py (harmonic rod motion, buoyant rods, fluid load through the rod stretch,",
        "# rod inertia, first-mode rod vibration). Stroke %g in at %g strokes/min." % (well["stroke"], well["spm"]),
        "position,load",
    ]
    lines += ["%.2f,%d" % point for point in points]
    return "\n".join(lines) + "\n"


def valve_tests(well, figures):
    """The valve tests that fit the rods and the fluid: the standing valve
    holds the rods in the fluid (their weight in air less the fluid their
    volume displaces), the travelling valve adds the fluid load on the plunger
    of the fluid level, the casing pressure equal to the tubing head pressure."""
    g = well["gravity"]
    volume = sum(12 * ft * math.pi / 4 * d ** 2 for d, ft, _ in well["sections"])
    displaced = g * volume * 62.4 / 1728
    gradient = 62.4 / 1728 * 12 * g
    plunger_area = math.pi / 4 * well["plunger"] ** 2
    plunger_load = gradient * well["fluid_depth"] * plunger_area
    sv = round(figures["weight"] - displaced)
    tv = sv + round(plunger_load)
    return {"sv": sv, "tv": tv, "volume": volume, "displaced": displaced, "gradient": gradient,
            "plunger_area": plunger_area, "plunger_load": plunger_load}


def reported_pressure_and_depth(well, figures, valves):
    """The flowing pressure and working fluid depth the report prints for
    these valve tests (head over the string's mean cross-section for a tapered
    string), with the gravity the program uses."""
    sections = well["sections"]
    depth = figures["depth"]
    bottom = math.pi / 4 * sections[-1][0] ** 2
    tapered = any(d != sections[-1][0] for d, _, _ in sections)
    area = valves["volume"] / (12 * depth) if tapered else bottom
    gravity = well["gravity"] if well["enter_gravity"] else 7.874 * (1 - valves["sv"] / figures["weight"])
    pressure = math.floor((figures["weight"] - valves["sv"]) / area - (valves["tv"] - valves["sv"]) / valves["plunger_area"]
                          + (1 - bottom / valves["plunger_area"]) * well["thp"])
    fluid_depth = math.floor(depth - (pressure - well["thp"]) * 2.31 / gravity)
    return pressure, fluid_depth, gravity, bottom


def well_answers(well, figures, peak, minimum):
    valves = valve_tests(well, figures)
    sv = valves["sv"]
    tv = valves["tv"]
    cbe = int(round((figures["buoyant"] + well["balance"] * figures["fluid_load"]) / 10) * 10)
    answers = [well["name"], "y", str(peak), str(minimum), str(tv), str(sv), str(cbe), str(len(well["sections"]))]
    for diameter, feet, material in well["sections"]:
        answers += ["%g" % diameter, "%g" % feet, str(material)]
    answers += ["y", "%g" % well["gravity"]] if well["enter_gravity"] else ["n"]
    answers += ["0.1", "%g" % well["spm"], "%g" % well["stroke"], "%g" % well["plunger"], "%g" % well["thp"]]
    answers += ["n", well["export"], ""]
    return answers, {"tv": tv, "sv": sv, "cbe": cbe}


def readme_text(well, figures, points, peak, minimum, tests):
    valves = valve_tests(well, figures)
    loads = [load for _, load in points]
    lines = ["# %s" % well["name"], "", well["about"], "", "## Well data", ""]
    lines.append("Rod string, top to bottom (%g ft to the pump):" % figures["depth"])
    lines.append("")
    for number, (diameter, feet, material) in enumerate(well["sections"], 1):
        lines.append("%d. %g ft of %g in %s rods" % (number, feet, diameter, MATERIAL[material]))
    gravity = ("entered as %g (answer y to the gravity question)" % well["gravity"] if well["enter_gravity"]
               else "%g, left to the program to calculate from the standing valve test (answer n)" % well["gravity"])
    lines += [
        "",
        "- Fluid specific gravity: %s." % gravity,
        "- Working fluid level: %g ft below the surface; pump fillage %d %%." % (well["fluid_depth"], round(well["fillage"] * 100)),
        "- Pumping speed %g strokes/min, polished rod stroke %g in." % (well["spm"], well["stroke"]),
        "- Pump plunger %g in, tubing head pressure %g psi." % (well["plunger"], well["thp"]),
        "- Damping factor 0.1 1/s.",
        "",
        "## The card",
        "",
        "`card.csv` has %d points over one stroke, made by `examples/make_cards.py`. The model gives "
        "a rod string weight of %d lb in air and %d lb buoyant, a fluid load on the plunger of %d lb, "
        "a rod stretch of %.1f in under it and a natural frequency of %.2f Hz for the string. "
        "The loads run from %d to %d lb." % (
            len(points), round(figures["weight"]), round(figures["buoyant"]), round(figures["fluid_load"]),
            figures["stretch"], figures["natural_frequency"], min(loads), max(loads)),
        "",
        "## The answers",
        "",
        "`trace.tab` is the tablet trace made by `pumpcard-trace card.csv trace.tab`; `answers.txt` holds "
        "every answer of the dialogue, one a line:",
        "",
        "- the well name, and y to the shape question;",
        "- peak and minimum polished rod loads %d and %d lb (from pumpcard-trace: the loads of its top "
        "and bottom points, round values just outside the card);" % (peak, minimum),
        "- travelling valve %d lb and standing valve %d lb, counterbalance effect %d lb. The valve tests fit "
        "the rods and the fluid: the standing valve holds the rods in the fluid, %d lb in air less the %d lb "
        "of fluid of gravity %g that their %d cubic inches displace; the travelling valve adds the fluid load "
        "on the plunger, %.4f psi/ft × %g ft × %.3f in² = %d lb, the pressure difference across the plunger of "
        "a fluid level %g ft down with the casing pressure equal to the tubing head pressure, as the program "
        "takes it;" % (tests["tv"], tests["sv"], tests["cbe"], round(figures["weight"]), round(valves["displaced"]),
                       well["gravity"], round(valves["volume"]), valves["gradient"], well["fluid_depth"],
                       valves["plunger_area"], round(valves["plunger_load"]), well["fluid_depth"]),
        "- the rod sections (diameter in, length ft, type 1 steel or 2 fiberglass);",
        "- the gravity question%s, the damping factor and the pump data;" % (" and the gravity" if well["enter_gravity"] else ""),
        "- n to the plotter question, the export file name `%s` and an empty line to return to the system." % well["export"],
        "",
        "Run it from the repository root, after building, with a drive C of its own (the program lists "
        "the `.prn` files of `123\\files` before it asks for the file name; an empty folder lists nothing):",
        "",
        "    mkdir -p /tmp/drive-c/123/files /tmp/drive-c/wells/files",
        "    build/pumpcard --tablet examples/%s/trace.tab --drive-c /tmp/drive-c \\" % well["folder"],
        "        --printer /tmp/%s-report.prn < examples/%s/answers.txt" % (well["folder"], well["folder"]),
        "",
        "The report goes to `/tmp/%s-report.prn` and the export file to `/tmp/drive-c/123/files/%s`."
        % (well["folder"], well["export"].upper()),
        "",
        "The solver meets its convergence criterion with the starting RES, so the dialogue has no "
        "\"Enter new value for RES:\" question.",
        "",
        pressure_and_depth_text(well, figures, valves),
    ]
    return "\n".join(lines) + "\n"


def pressure_and_depth_text(well, figures, valves):
    pressure, fluid_depth, gravity, bottom = reported_pressure_and_depth(well, figures, valves)
    text = ("The report's Flowing Pressure, %d psi, and Working Fluid Depth, %d ft, follow from the valve tests: "
            "the buoyancy they show, spread over the string's mean cross-section, is the head of the fluid at the "
            "pump." % (pressure, fluid_depth))
    off = fluid_depth - well["fluid_depth"]
    if abs(off) > 100:
        text += (" The depth reads %d ft below the level of the well data: the pressure's tubing-head term, "
                 "(1 - bottom rod area / plunger area) × tubing head pressure, leaves out the part of the tubing head "
                 "pressure that acts over the bottom rod's area, and here the %g in sinker bars are as wide as the %g in "
                 "plunger, so the whole %g psi is left out and the depth is 2.31 × %g / %g = %d ft too deep." % (
                     off, well["sections"][-1][0], well["plunger"], well["thp"], well["thp"], well["gravity"],
                     round(2.31 * well["thp"] * bottom / valves["plunger_area"] / well["gravity"])))
    else:
        text += " The depth comes within %d ft of the level of the well data." % abs(off)
    if not well["enter_gravity"]:
        text += (" The calculated fluid gravity reads %.4f, not %g: the calculation takes the rods for solid steel "
                 "of gravity 7.874, while the rod table's weights include the couplings, so a standing valve test that "
                 "fits the rods reads about 8 %% light; the depth uses that gravity all the same." % (gravity, well["gravity"]))
    return text


def run_trace_tool(tool, folder):
    with tempfile.TemporaryDirectory() as scratch:
        answers = os.path.join(scratch, "loads.txt")
        subprocess.run([tool, "--answers", answers, "card.csv", "trace.tab"], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL)
        with open(answers) as loads:
            peak, minimum = (int(line) for line in loads.read().split())
    return peak, minimum


def main():
    parser = argparse.ArgumentParser(description="Make the example wells.")
    parser.add_argument("--trace", default=os.path.join(ROOT, "build", "pumpcard-trace"),
                        help="the pumpcard-trace program (default: build/pumpcard-trace)")
    parser.add_argument("--cards-only", action="store_true", help="write only the card files")
    options = parser.parse_args()
    tool = os.path.abspath(options.trace)
    if not options.cards_only and not os.access(tool, os.X_OK):
        sys.exit("make_cards.py: no pumpcard-trace at %s (build it, or give --trace PATH)" % tool)

    for well in WELLS:
        folder = os.path.join(HERE, well["folder"])
        os.makedirs(folder, exist_ok=True)
        figures = well_figures(well)
        points = make_card(well, figures)
        with open(os.path.join(folder, "card.csv"), "w", newline="\n") as card:
            card.write(card_text(well, figures, points))
        print("%-20s W %6.0f  Wrf %6.0f  Fo %6.0f  stretch %5.1f in  fn %.2f Hz  loads %d..%d" % (
            well["folder"], figures["weight"], figures["buoyant"], figures["fluid_load"], figures["stretch"],
            figures["natural_frequency"], min(p[1] for p in points), max(p[1] for p in points)))
        if options.cards_only:
            continue
        peak, minimum = run_trace_tool(tool, folder)
        answers, tests = well_answers(well, figures, peak, minimum)
        with open(os.path.join(folder, "answers.txt"), "w", newline="\n") as text:
            text.write("\n".join(answers) + "\n")
        with open(os.path.join(folder, "README.md"), "w", newline="\n") as text:
            text.write(readme_text(well, figures, points, peak, minimum, tests))


if __name__ == "__main__":
    main()
