#!/usr/bin/env python3
"""Makes the example wells: a digital surface card for each from the forward
model (pumpcard simulate) of the example's own well, its tablet trace and the
operator's answers for a whole analysis.

    python3 examples/make_cards.py [--build build]

BUILD is the folder of the built pumpcard and pumpcard-trace (default build).
For every well below it writes, in examples/NAME/:
  well.toml        the well: rods, fluid, pump, speed, valve tests, the pump's
                   depth and the annulus fluid level
  card.csv         the surface card, "position,load" (inches, pounds), one
                   point a line, as a dynamometer records it: 0.01 in, 1 lb
  card.truth.json  what the forward model says of the pump: its true card,
                   fillage, fluid load, pressures, plunger strokes, friction
  trace.tab        its tablet trace, made by pumpcard-trace (for --tablet)
  answers.txt      every answer of the dialogue, one a line (standard input),
                   made by pumpcard-trace --well from well.toml
  README.md        the well in words, with the figures the card follows from
Python 3, standard library only. The same bytes come out on every run: the
noise is drawn from a fixed seed.

Each card is `pumpcard simulate well.toml --condition C --friction F
--noise N --seed S` (docs/simulate.md): the damped wave equation along the
rods, the polished rod moving harmonically, the pump's valves opening and
shutting on the chamber's pressure, Coulomb friction of the plunger in its
barrel and of the rods on the tubing, and uniform noise on the loads and the
positions like a field dynamometer's. The card's time column is left out, as
a chart read by position only has none; its positions and loads are rounded
to the dynamometer's resolution.

The valve tests are those the card implies, and this script works them out
by hand from the well data and checks the forward model's truth against them
(it stops if they differ): the standing valve holds the rods in the fluid,
their weight in air less the fluid their volume displaces, SV = W - G V 62.4
/ 1728; the travelling valve adds the fluid load on the plunger, TV = SV +
Ap (Pd - Pi), with the discharge pressure Pd = THP + G L / 2.31 at the pump
(L ft down) and the intake pressure Pi = casing pressure + G (L - level) /
2.31 under the annulus fluid level. The counterbalance effect is that of a
unit balanced near the card's mean load, SV + b Fo with the well's b.
"""

import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

STEEL, FIBERGLASS = 1, 2
STEEL_LB_PER_FT = {1.25: 4.538, 1.125: 3.676, 1.0: 2.904, 0.875: 2.224, 0.75: 1.634, 0.625: 1.135, 0.5: 0.726}
MODULUS = {STEEL: 30.5e6, FIBERGLASS: 7.2e6}          # psi
WAVE_SPEED = {STEEL: 195600.0, FIBERGLASS: 177270.0}  # in/s
MATERIAL = {STEEL: "steel", FIBERGLASS: "fiberglass"}
FEET_OF_WATER_PER_PSI = 2.31
WATER_LB_PER_CU_IN = 62.4 / 1728

WELLS = [
    {
        "folder": "steel-normal",
        "name": "Example Steel Normal",
        "about": "A normal steel string with a full pump: the card is the familiar leaning "
                 "parallelogram, the load picked up over the rod stretch at the bottom and "
                 "released over it at the top, with the rods' vibration on both halves.",
        "sections": [(0.875, 2000, STEEL), (0.75, 2600, STEEL)],
        "gravity": 1.0, "spm": 8.5, "stroke": 86, "plunger": 1.5, "thp": 100, "casing": 100,
        "fluid_level": 4100, "condition": "full", "plunger_friction": 150, "rod_friction": 0.03,
        "noise_lb": 30, "noise_in": 0.04, "seed": 2601,
        "balance": 0.48, "points": 400, "start": 0.0, "export": "steel.prn",
    },
    {
        "folder": "tapered-fiberglass",
        "name": "Example Tapered Fiberglass",
        "about": "A tapered string of fiberglass rods on top of steel rods and steel sinker "
                 "bars, with a full pump. Fiberglass stretches about four times as much as "
                 "steel, so the rods take up the fluid load over a long part of the stroke and "
                 "the card leans far over. The card file starts at the top of the stroke, as "
                 "some controllers record it; pumpcard-trace starts the trace at the bottom.",
        "sections": [(1.0, 3750, FIBERGLASS), (0.875, 1000, STEEL), (1.5, 250, STEEL)],
        "gravity": 1.02, "spm": 7, "stroke": 144, "plunger": 1.5, "thp": 80, "casing": 80,
        "fluid_level": 4400, "condition": "full", "plunger_friction": 150, "rod_friction": 0.03,
        "noise_lb": 30, "noise_in": 0.05, "seed": 2602,
        "balance": 0.52, "points": 300, "start": 0.5, "export": "fiber.prn",
    },
    {
        "folder": "fluid-pound",
        "name": "Example Fluid Pound",
        "about": "A pumped-off well: the fluid level is down near the pump and the barrel "
                 "fills only about half way. On the downstroke the plunger travels through "
                 "the empty part of the barrel carrying the fluid load, so the load stays high "
                 "until well into the downstroke, then drops sharply when the plunger strikes "
                 "the fluid, which sets the rods ringing.",
        "sections": [(1.0, 1400, STEEL), (0.875, 1600, STEEL), (0.75, 2500, STEEL)],
        "gravity": 0.9, "spm": 8.5, "stroke": 100, "plunger": 1.75, "thp": 60, "casing": 60,
        "fluid_level": 5400, "condition": "fluid_pound:0.55", "plunger_friction": 200, "rod_friction": 0.03,
        "noise_lb": 30, "noise_in": 0.03, "seed": 2603,
        "balance": 0.40, "points": 250, "start": 0.0, "export": "pound.prn",
    },
]


def rod_pounds_per_foot(diameter, material):
    """The rod table's weight a foot: steel with its couplings, fiberglass at
    153 lb a cubic foot, a 1.5 in sinker bar solid steel at 533 lb a cubic foot."""
    if material == FIBERGLASS:
        return 12 * math.pi * 153 * diameter ** 2 / 6912
    if diameter == 1.5:
        return 12 * math.pi * 533 * diameter ** 2 / 6912
    return STEEL_LB_PER_FT[diameter]


def hand_figures(well):
    """The well's static figures worked by hand from its data."""
    g = well["gravity"]
    sections = well["sections"]
    depth = sum(ft for _, ft, _ in sections)
    weight = sum(rod_pounds_per_foot(d, m) * ft for d, ft, m in sections)
    volume = sum(12 * ft * math.pi / 4 * d ** 2 for d, ft, _ in sections)
    buoyancy = g * volume * WATER_LB_PER_CU_IN
    plunger_area = math.pi / 4 * well["plunger"] ** 2
    discharge = well["thp"] + g * depth / FEET_OF_WATER_PER_PSI
    intake = well["casing"] + g * max(0, depth - well["fluid_level"]) / FEET_OF_WATER_PER_PSI
    fluid_load = plunger_area * (discharge - intake)
    compliance = sum(12 * ft / (MODULUS[m] * math.pi / 4 * d ** 2) for d, ft, m in sections)
    travel_time = sum(12 * ft / WAVE_SPEED[m] for d, ft, m in sections)
    friction = well["plunger_friction"] + well["rod_friction"] * depth
    # Harmonic motion: the polished rod's acceleration peaks at S/2 w^2 at
    # either end of the stroke, the rods' mass times it is W S N^2 / 70500.
    inertia = weight * well["stroke"] * well["spm"] ** 2 / 70500
    return {
        "depth": depth, "weight": weight, "volume": volume, "buoyancy": buoyancy,
        "buoyant": weight - buoyancy, "plunger_area": plunger_area, "discharge": discharge,
        "intake": intake, "fluid_load": fluid_load, "stretch": fluid_load * compliance,
        "natural_frequency": 1 / (4 * travel_time), "friction": friction, "inertia": inertia,
    }


def well_toml(well, figures, tests):
    lines = [
        "# %s: the example well of examples/%s, for pumpcard analyse and" % (well["name"], well["folder"]),
        "# pumpcard simulate (examples/make_cards.py makes its card from it). The same well,",
        "# valve tests and pump data as answers.txt gives the interactive program.",
        'name = "%s"' % well["name"],
        'card = "card.csv"',
        "strokes_per_minute = %g" % well["spm"],
        "stroke_length_in = %g" % well["stroke"],
        "damping = 0.1",
        "plunger_diameter_in = %g" % well["plunger"],
        "tubing_head_pressure_psi = %g" % well["thp"],
        "fluid_gravity = %g" % well["gravity"],
        "travelling_valve_lb = %d" % tests["tv"],
        "standing_valve_lb = %d" % tests["sv"],
        "counterbalance_lb = %d" % tests["cbe"],
        "casing_pressure_psi = %g" % well["casing"],
        "pump_depth_ft = %g" % figures["depth"],
        "fluid_level_ft = %g" % well["fluid_level"],
    ]
    for diameter, feet, material in well["sections"]:
        lines += ["", "[[rods]]", "diameter_in = %g" % diameter, "length_ft = %g" % feet,
                  'material = "%s"' % MATERIAL[material]]
    return "\n".join(lines) + "\n"


def valve_tests(well, buoyant, fluid_load):
    sv = round(buoyant)
    return {"sv": sv, "tv": sv + round(fluid_load),
            "cbe": int(round((buoyant + well["balance"] * fluid_load) / 10) * 10)}


def simulate(pumpcard, well, well_file, scratch):
    out = os.path.join(scratch, "card.csv")
    subprocess.run([pumpcard, "simulate", well_file, "--condition", well["condition"],
                    "--friction", "%g,%g" % (well["plunger_friction"], well["rod_friction"]),
                    "--noise", "%g,%g" % (well["noise_lb"], well["noise_in"]), "--seed", str(well["seed"]),
                    "--points", str(well["points"]), "--out", out], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(scratch, "card.truth.json")) as text:
        truth_text = text.read()
    points = []
    with open(out) as card:
        for line in card:
            fields = line.strip().split(",")
            if len(fields) == 3 and fields[0] != "time":
                points.append((float(fields[1]), float(fields[2])))
    assert len(points) == well["points"]
    first = round(well["start"] * len(points))
    return points[first:] + points[:first], truth_text


def card_text(well, points):
    lines = [
        "# %s: digital surface card, one stroke, %d points evenly spaced in time." % (well["name"], len(points)),
        "# Made by examples/make_cards.py: pumpcard simulate of well.toml, pump %s," % well["condition"],
        "# friction %g lb on the plunger and %g lb/ft on the rods, noise +/- %g lb and +/- %g in (seed %d)."
        % (well["plunger_friction"], well["rod_friction"], well["noise_lb"], well["noise_in"], well["seed"]),
        "position,load",
    ]
    # Python's round is half to even: format a rounded value so that the
    # text is that rounding and never "-0".
    lines += ["%.2f,%d" % (round(p, 2) + 0.0, round(load)) for p, load in points]
    return "\n".join(lines) + "\n"


def check_truth(well, figures, truth):
    """Stops when the forward model's static figures are not the hand's."""
    checks = [
        ("buoyant rod weight", truth["buoyant_rod_weight_lb"], figures["buoyant"], 1.0),
        ("fluid load", truth["fluid_load_lb"], figures["fluid_load"], 1.0),
        ("intake pressure", truth["pump_intake_pressure_psi"], figures["intake"], 0.1),
        ("discharge pressure", truth["pump_discharge_pressure_psi"], figures["discharge"], 0.1),
        ("rod stretch", truth["rod_stretch_in"], figures["stretch"], 0.01),
    ]
    for what, model, hand, tolerance in checks:
        if abs(model - hand) > tolerance:
            sys.exit("make_cards.py: %s: the forward model's %s %.3f is not the hand's %.3f"
                     % (well["folder"], what, model, hand))


def condition_words(well, truth):
    if well["condition"] == "full":
        return "a full pump (`--condition full`)"
    return "a fluid pound, the barrel filling %d %% of the plunger's stroke (`--condition %s`; the truth's fillage %.1f %%)" % (
        round(float(well["condition"].split(":")[1]) * 100), well["condition"], truth["fillage"] * 100)


def reported_pressure_and_depth(well, figures, tests):
    """The Flowing Pressure and Working Fluid Depth the report prints for
    these valve tests: the buoyancy the tests show spread over the rods'
    cross-section (their mean one for a tapered string) is the head at the
    pump, less the fluid load's pressure, plus the tubing head pressure over
    the plunger's area not taken by the bottom rod."""
    sections = well["sections"]
    bottom = math.pi / 4 * sections[-1][0] ** 2
    tapered = any(d != sections[-1][0] for d, _, _ in sections)
    area = figures["volume"] / (12 * figures["depth"]) if tapered else bottom
    pressure = math.floor((figures["weight"] - tests["sv"]) / area - (tests["tv"] - tests["sv"]) / figures["plunger_area"]
                          + (1 - bottom / figures["plunger_area"]) * well["thp"])
    fluid_depth = math.floor(figures["depth"] - (pressure - well["thp"]) * FEET_OF_WATER_PER_PSI / well["gravity"])
    return pressure, fluid_depth, bottom


def pressure_and_depth_text(well, figures, tests, report):
    """The report's pressure and depth, as the interactive program printed
    them, told against the hand's (the two must agree)."""
    hand_pressure, hand_depth, bottom = reported_pressure_and_depth(well, figures, tests)
    pressure, fluid_depth = report["pressure"], report["depth"]
    if abs(pressure - hand_pressure) > 1 or abs(fluid_depth - hand_depth) > 3:
        sys.exit("make_cards.py: %s: the report's Flowing Pressure %d psi and Working Fluid Depth %d ft are not "
                 "the hand's %d psi and %d ft" % (well["folder"], pressure, fluid_depth, hand_pressure, hand_depth))
    left_out = well["thp"] * bottom / figures["plunger_area"]
    return (
        "The report's Flowing Pressure, %d psi, and Working Fluid Depth, %d ft, follow from the valve tests: "
        "the buoyancy they show, spread over the string's %s cross-section, is the head of the fluid at the pump. "
        "The pump's intake pressure is %.0f psi and the fluid level %g ft; the report's pressure leaves out the "
        "part of the tubing head pressure that acts over the bottom rod's area, %g psi × %.3f / %.3f in² = %.0f psi, "
        "so it reads about that much low and the depth about 2.31 × %.0f / %g = %.0f ft deep." % (
            pressure, fluid_depth, "mean" if area_is_mean(well) else "bottom rod's", figures["intake"],
            well["fluid_level"], well["thp"], bottom, figures["plunger_area"], left_out,
            left_out, well["gravity"], left_out * FEET_OF_WATER_PER_PSI / well["gravity"]))


def area_is_mean(well):
    return any(d != well["sections"][-1][0] for d, _, _ in well["sections"])


def readme_text(well, figures, truth, points, answers, report):
    loads = [load for _, load in points]
    tests = answers["tests"]
    lines = ["# %s" % well["name"], "", well["about"], "", "## Well data", ""]
    lines.append("Rod string, top to bottom (%g ft to the pump):" % figures["depth"])
    lines.append("")
    for number, (diameter, feet, material) in enumerate(well["sections"], 1):
        lines.append("%d. %g ft of %g in %s rods" % (number, feet, diameter, MATERIAL[material]))
    lines += [
        "",
        "- Fluid specific gravity %g, entered (answer y to the gravity question and give it): the gravity "
        "the program would calculate from the standing valve test, 7.874 × (1 - SV / W) = %.3f, takes the "
        "rods for solid steel of gravity 7.874, while the %s." % (
            well["gravity"], 7.874 * (1 - tests["sv"] / figures["weight"]),
            "fiberglass rods are far lighter than steel" if any(m == FIBERGLASS for _, _, m in well["sections"])
            else "rod table's steel weights include the couplings"),
        "- Fluid level in the annulus %g ft below the surface, casing pressure %g psi." % (
            well["fluid_level"], well["casing"]),
        "- Pumping speed %g strokes/min, polished rod stroke %g in, harmonic motion." % (well["spm"], well["stroke"]),
        "- Pump plunger %g in at the foot of the rods, tubing head pressure %g psi, tubing anchored." % (
            well["plunger"], well["thp"]),
        "- Damping factor 0.1 1/s.",
        "",
        "## The card",
        "",
        "`card.csv` has %d points over one stroke, made by `examples/make_cards.py` with "
        "`pumpcard simulate` of `well.toml` (docs/simulate.md):" % len(points),
        "",
        "- **pump condition**: %s;" % condition_words(well, truth),
        "- **friction**: %g lb of the plunger in its barrel and %g lb a foot of the rods on the tubing, "
        "%.0f lb in all against the motion (`--friction %g,%g`);" % (
            well["plunger_friction"], well["rod_friction"], figures["friction"], well["plunger_friction"],
            well["rod_friction"]),
        "- **noise**: uniform within ±%g lb on the loads and ±%g in on the positions, from seed %d "
        "(`--noise %g,%g --seed %d`), the positions then rounded to 0.01 in and the loads to 1 lb%s." % (
            well["noise_lb"], well["noise_in"], well["seed"], well["noise_lb"], well["noise_in"], well["seed"],
            "; the file starts at the top of the stroke" if well["start"] else ""),
        "",
        "`card.truth.json` is what the forward model says of the pump. Worked by hand from the well data "
        "(and the same in the truth): the rods weigh %.0f lb in air and %.0f lb in the fluid (their %.0f "
        "cubic inches displace %.0f lb); the pump %g ft down discharges at %.0f psi "
        "(%g + %g × %g / 2.31) and takes in at %.0f psi (%g + %g × %g / 2.31 under the fluid level), "
        "so the fluid load on the %.3f in² plunger is %.0f lb, which stretches the rods %.1f in. "
        "The truth gives a gross plunger stroke of %.1f in (the stroke less that stretch is %.1f in; the "
        "rest is overtravel, the rods' inertia stretching them at the ends of the stroke) and a net stroke "
        "of %.1f in, fillage %.1f %%; the string's quarter-wave natural frequency is %.2f Hz. The loads of "
        "the card run from %d to %d lb. Statics and the rods' mass give about %.0f lb early in the upstroke "
        "and %.0f lb early in the downstroke (the rods in the fluid, the fluid load, the friction %.0f lb and "
        "the rods' inertia W S N² / 70500 = %.0f lb); the rest, %.0f lb above the one and %.0f lb below the "
        "other, is the stress waves the valves' load changes start along the rods, which the wave equation "
        "carries and statics does not." % (
            figures["weight"], figures["buoyant"], figures["volume"], figures["buoyancy"], figures["depth"],
            figures["discharge"], well["thp"], well["gravity"], figures["depth"], figures["intake"],
            well["casing"], well["gravity"], max(0, figures["depth"] - well["fluid_level"]),
            figures["plunger_area"], figures["fluid_load"], figures["stretch"], truth["gross_plunger_stroke_in"],
            well["stroke"] - figures["stretch"], truth["net_plunger_stroke_in"], truth["fillage"] * 100,
            figures["natural_frequency"], min(loads), max(loads),
            figures["buoyant"] + figures["fluid_load"] + figures["friction"] + figures["inertia"],
            figures["buoyant"] - figures["friction"] - figures["inertia"], figures["friction"],
            figures["inertia"],
            max(loads) - (figures["buoyant"] + figures["fluid_load"] + figures["friction"] + figures["inertia"]),
            figures["buoyant"] - figures["friction"] - figures["inertia"] - min(loads)),
        "",
        "## The answers",
        "",
        "`trace.tab` is the tablet trace made by `pumpcard-trace card.csv trace.tab`; `answers.txt`, every "
        "answer of the dialogue, one a line, by `pumpcard-trace --answers answers.txt --well well.toml "
        "--export %s card.csv trace.tab`:" % well["export"],
        "",
        "- the well name, and y to the shape question;",
        "- peak and minimum polished rod loads %d and %d lb (the loads of the trace's top and bottom "
        "points, round values just outside the card);" % (answers["peak"], answers["minimum"]),
        "- travelling valve %d lb and standing valve %d lb, counterbalance effect %d lb: the standing valve "
        "holds the rods in the fluid (%.0f lb), the travelling valve adds the fluid load on the plunger "
        "(%.0f lb), and the unit is balanced near the card's mean load, %d lb + %g × the fluid load;" % (
            tests["tv"], tests["sv"], tests["cbe"], figures["buoyant"], figures["fluid_load"], tests["sv"],
            well["balance"]),
        "- the rod sections (diameter in, length ft, type 1 steel or 2 fiberglass);",
        "- y to the gravity question and the gravity, the damping factor and the pump data;",
        "- n to the plotter question, the export file name `%s` and an empty line to return to the system."
        % well["export"],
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
        pressure_and_depth_text(well, figures, tests, report),
        "",
        "`build/pumpcard analyse examples/%s/well.toml` reads the same card for the pump's condition; "
        "the demo (`pumpcard --demo`) prints its call beside the condition stated here." % well["folder"],
    ]
    return "\n".join(lines) + "\n"


def interactive_report_figures(pumpcard, folder):
    """The Flowing Pressure and Working Fluid Depth of the interactive
    program's report on the example's trace and answers."""
    with tempfile.TemporaryDirectory() as scratch:
        drive = os.path.join(scratch, "drive-c")
        os.makedirs(os.path.join(drive, "123", "files"))
        os.makedirs(os.path.join(drive, "wells", "files"))
        report = os.path.join(scratch, "report.prn")
        with open(os.path.join(folder, "answers.txt")) as answers:
            run = subprocess.run([pumpcard, "--tablet", os.path.join(folder, "trace.tab"), "--drive-c", drive,
                                  "--printer", report], stdin=answers, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit("make_cards.py: %s: the interactive program stopped (%d): %s" % (folder, run.returncode, run.stderr))
        with open(report, newline="") as text:
            printed = text.read()
    pressure = re.search(r"Flowing Pressure = (-?[0-9]+) psi", printed)
    depth = re.search(r"Working Fluid Depth = (-?[0-9]+) feet", printed)
    if not pressure or not depth:
        sys.exit("make_cards.py: %s: the report prints no Flowing Pressure or Working Fluid Depth" % folder)
    return {"pressure": int(pressure.group(1)), "depth": int(depth.group(1))}


def write_text(path, text):
    """Writes aside and renames, so that a failed run leaves the old file."""
    part = path + ".part"
    with open(part, "w", newline="\n") as out:
        out.write(text)
    os.replace(part, path)


def make_well(well, pumpcard, trace_tool):
    folder = os.path.join(HERE, well["folder"])
    figures = hand_figures(well)
    tests = valve_tests(well, figures["buoyant"], figures["fluid_load"])
    write_text(os.path.join(folder, "well.toml"), well_toml(well, figures, tests))
    with tempfile.TemporaryDirectory() as scratch:
        points, truth_text = simulate(pumpcard, well, os.path.join(folder, "well.toml"), scratch)
        truth = json.loads(truth_text)
        check_truth(well, figures, truth)
        write_text(os.path.join(folder, "card.truth.json"), truth_text)
        write_text(os.path.join(folder, "card.csv"), card_text(well, points))
        subprocess.run([trace_tool, "--answers", "answers.txt", "--well", "well.toml", "--export", well["export"],
                        "card.csv", "trace.tab"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, "answers.txt")) as text:
        lines = text.read().split("\n")
    answers = {"peak": int(lines[2]), "minimum": int(lines[3]), "tests": tests}
    report = interactive_report_figures(pumpcard, folder)
    write_text(os.path.join(folder, "README.md"), readme_text(well, figures, truth, points, answers, report))
    print("%-20s W %6.0f  Wb %6.0f  Fo %6.0f  Pi %5.0f psi  stretch %5.1f in  gross %5.1f in  fillage %5.1f %%  "
          "loads %d..%d  answers %d/%d" % (
              well["folder"], figures["weight"], figures["buoyant"], figures["fluid_load"], figures["intake"],
              figures["stretch"], truth["gross_plunger_stroke_in"], truth["fillage"] * 100,
              min(p[1] for p in points), max(p[1] for p in points), answers["peak"], answers["minimum"]))


def main():
    parser = argparse.ArgumentParser(description="Make the example wells.")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="the folder of the built pumpcard and pumpcard-trace (default: build)")
    options = parser.parse_args()
    pumpcard = os.path.abspath(os.path.join(options.build, "pumpcard"))
    trace_tool = os.path.abspath(os.path.join(options.build, "pumpcard-trace"))
    for tool in (pumpcard, trace_tool):
        if not os.access(tool, os.X_OK):
            sys.exit("make_cards.py: no %s (build it, or give --build FOLDER)" % tool)
    for well in WELLS:
        make_well(well, pumpcard, trace_tool)


if __name__ == "__main__":
    main()
