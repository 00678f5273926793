// The HTML report of `pumpcard analyse --html` in a real browser: headless
// Chromium, driven by puppeteer-core, opens the index of the three examples
// and of a generated batch of 200 wells from file://, sorts, filters, follows
// every well's link and looks at its images; the same for the history page
// of a generated well with many cards (`pumpcard history --html`) and the
// trend on its well pages (`analyse --html --db`). The pages go through an
// HTML validator and every SVG through libxml2's parser. Screenshots of the
// index, of a well page and of a history page are left in the artefact
// folder, and the time a batch of 2,000 wells takes to open and sort, every
// row shown, is reported (not judged).
//
//   node report_test.mjs PUMPCARD_BINARY SOURCE_DIR ARTEFACT_DIR
//
// A missing tool (Chromium, xmllint, the npm packages) fails the test.

import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

if (process.argv.length !== 5) {
  console.error("usage: node report_test.mjs PUMPCARD_BINARY SOURCE_DIR ARTEFACT_DIR");
  process.exit(2);
}
const [binary, sourceDir, artefactDir] = process.argv.slice(2).map((p) => path.resolve(p));

let passed = 0;
let failed = 0;
function check(condition, what) {
  if (condition) {
    ++passed;
  } else {
    ++failed;
    console.error("FAILED: " + what);
  }
}

function needTool(command, hint) {
  const found = spawnSync("sh", ["-c", `command -v ${command}`], { encoding: "utf8" });
  if (found.status !== 0) {
    console.error(`${command} is missing (${hint}); scripts/deps installs it`);
    process.exit(1);
  }
  return found.stdout.trim();
}

const chromium = process.env.PUMPCARD_CHROMIUM || needTool("chromium", "Debian package chromium");
needTool("xmllint", "Debian package libxml2-utils");
let puppeteer, HtmlValidate;
try {
  puppeteer = (await import("puppeteer-core")).default;
  ({ HtmlValidate } = await import("html-validate"));
} catch (error) {
  console.error("the npm packages of tests/browser are missing (npm ci there; scripts/deps does it): " + error.message);
  process.exit(1);
}

const testStarted = Date.now();
function phaseDone(what) { console.log(`${what}: ${((Date.now() - testStarted) / 1000).toFixed(1)} s into the test`); }

const work = fs.mkdtempSync(path.join(os.tmpdir(), "pumpcard-browser-"));
fs.mkdirSync(artefactDir, { recursive: true });

function analyse(out, inputs) {
  const started = process.hrtime.bigint();
  const run = spawnSync(binary, ["analyse", "--html", "--jobs", "4", "--out", out, ...inputs], { encoding: "utf8" });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (run.status !== 0 && run.status !== 1) {
    console.error(run.stderr);
    throw new Error(`pumpcard analyse ended with status ${run.status}`);
  }
  return seconds;
}

// The wells a batch is made of: the three examples and the simulated cards
// of every pump condition.
const sources = [];
for (const example of ["steel-normal", "tapered-fiberglass", "fluid-pound"]) {
  sources.push(path.join(sourceDir, "examples", example));
}
sources.push(path.join(sourceDir, "examples", "equipment-loading"));
for (const simulated of fs.readdirSync(path.join(sourceDir, "examples", "simulated")).sort()) {
  const folder = path.join(sourceDir, "examples", "simulated", simulated);
  if (fs.existsSync(path.join(folder, "well.toml"))) sources.push(folder);
}

/// A batch of `count` wells in a folder of its own: each source's well file
/// under a new name, its card by its absolute path; a few names with HTML's
/// markup characters and other scripts, one file name that a link must
/// encode, and one well file that is broken.
function makeBatch(folder, count) {
  fs.mkdirSync(folder, { recursive: true });
  const odd = ['Smith <7> & "Sons" \'A\' <script>alert(1)</script>', "Ölquelle Nord ☂ 5", "</td></tr><b>x"];
  for (let i = 0; i < count; ++i) {
    const source = sources[i % sources.length];
    let text = fs.readFileSync(path.join(source, "well.toml"), "utf8");
    const name = i < odd.length ? odd[i] : `Well ${String(i + 1).padStart(4, "0")}`;
    // The simulated wells' files name no card: the one beside them is theirs.
    text = text.replace(/^card = .*\n/m, "");
    text = text.replace(/^name = .*$/m, "name = " + JSON.stringify(name) + "\ncard = " +
                        JSON.stringify(path.join(source, "card.csv")));
    const file = i === 5 ? "odd name #6 %.toml" : `well-${String(i + 1).padStart(4, "0")}.toml`;
    fs.writeFileSync(path.join(folder, file), i === 9 ? text.replace(/^damping = .*$/m, "damping = <b>&") : text);
  }
}

/// `count` cards of one well, an hour apart, in a folder of their own: the
/// sources' well files in turns of 25 cards, each under the well's id and
/// the card's time, so that the condition changes now and then.
const historyWell = "pad-7";
function makeHistory(folder, count) {
  fs.mkdirSync(folder, { recursive: true });
  const start = Date.parse("2026-03-01T00:00:00Z");
  for (let i = 0; i < count; ++i) {
    const source = sources[Math.floor(i / 25) % sources.length];
    let text = fs.readFileSync(path.join(source, "well.toml"), "utf8");
    text = text.replace(/^(card|id|recorded_at) = .*\n/gm, "");
    const recorded = new Date(start + i * 3600e3).toISOString().replace(".000Z", "Z");
    text = text.replace(/^name = .*$/m, `name = "Pad 7 <east> & \\"old\\""\nid = "${historyWell}"\nrecorded_at = ${recorded}\n` +
                        "card = " + JSON.stringify(path.join(source, "card.csv")));
    fs.writeFileSync(path.join(folder, `card-${String(i + 1).padStart(4, "0")}.toml`), text);
  }
}

function history(out, db) {
  const run = spawnSync(binary, ["history", historyWell, "--db", db, "--html", "--out", out], { encoding: "utf8" });
  if (run.status !== 0) {
    console.error(run.stderr);
    throw new Error(`pumpcard history ended with status ${run.status}`);
  }
  return run.stdout;
}

const examplesOut = path.join(work, "examples");
analyse(examplesOut, sources.slice(0, 3).map((folder) => path.join(folder, "well.toml")));
const batchIn = path.join(work, "batch-200");
const batchOut = path.join(work, "batch-200-out");
makeBatch(batchIn, 200);
analyse(batchOut, [batchIn]);
const historyCards = 400;
const historyIn = path.join(work, "history-cards");
const historyDb = path.join(work, "history.db");
const historyOut = path.join(work, "history-out");
const historyPage = path.join(work, "history-page");
makeHistory(historyIn, historyCards);
analyse(historyOut, ["--db", historyDb, historyIn]);
const historyNamed = history(historyPage, historyDb);
check(historyNamed.trim() === path.join(historyPage, "history.html"), `history --html names its page (${historyNamed.trim()})`);

phaseDone("batches analysed");

// ---------------------------------------------------------------------------
// Every SVG file and every drawing inline in the index, through libxml2.

function filesUnder(folder, suffix) {
  const found = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) found.push(...filesUnder(full, suffix));
    else if (entry.name.endsWith(suffix)) found.push(full);
  }
  return found.sort();
}

const simulatedPlots = [...filesUnder(path.join(sourceDir, "examples", "simulated"), ".svg"),
                        ...filesUnder(path.join(sourceDir, "examples", "equipment-loading"), ".svg")];
const simulatedLint = spawnSync("xmllint", ["--noout", ...simulatedPlots], { encoding: "utf8" });
check(simulatedPlots.length > 0 && simulatedLint.status === 0, `xmllint takes the simulated examples' plots: ${simulatedLint.stderr}`);
for (const [out, listing] of [[examplesOut, "index.html"], [batchOut, "index.html"], [historyOut, "index.html"],
                              [historyPage, "history.html"]]) {
  const svgs = filesUnder(out, ".svg");
  check(svgs.length >= (out === historyPage ? 1 : 6), `${out}: SVG files written (${svgs.length})`);
  // Thousands of files take several runs of the parser.
  for (let k = 0; k < svgs.length; k += 500) {
    const lint = spawnSync("xmllint", ["--noout", ...svgs.slice(k, k + 500)], { encoding: "utf8" });
    check(lint.status === 0, `xmllint takes every SVG of ${out}: ${lint.stderr}`);
  }
  const index = fs.readFileSync(path.join(out, listing), "utf8");
  const inline = index.match(/<svg[\s\S]*?<\/svg>/g) || [];
  check(inline.length > 0, `${out}: the index draws the pump cards`);
  const document = '<?xml version="1.0" encoding="UTF-8"?>\n<drawings>' +
                   inline.map((svg) => svg.replace("<svg ", '<svg xmlns="http://www.w3.org/2000/svg" ')).join("\n") +
                   "</drawings>\n";
  const inlineLint = spawnSync("xmllint", ["--noout", "-"], { input: document, encoding: "utf8" });
  check(inlineLint.status === 0, `xmllint takes the index's drawings of ${out}: ${inlineLint.stderr}`);
}

phaseDone("SVGs read");

// ---------------------------------------------------------------------------
// The pages are valid HTML.

// A page's title is the well's name, as long as the name its owner gave it.
const validator = new HtmlValidate({ extends: ["html-validate:recommended"], rules: { "long-title": "off" } });
const pagesToValidate = [...filesUnder(examplesOut, ".html"), ...filesUnder(batchOut, ".html"),
                         ...filesUnder(historyPage, ".html"), path.join(historyOut, "card-0001", "well.html")];
for (const file of pagesToValidate) {
  const report = await validator.validateFile(file);
  const messages = report.results.flatMap((result) => result.messages.map((m) => `${m.line}:${m.column} ${m.ruleId} ${m.message}`));
  check(report.valid, `${file} is valid HTML:\n  ${messages.slice(0, 10).join("\n  ")}`);
}

phaseDone("pages validated");

// ---------------------------------------------------------------------------
// In the browser.

const runAsRoot = typeof process.getuid === "function" && process.getuid() === 0;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pumpcard-chromium-profile-"));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  // As root the browser's own sandbox cannot start; the pages are our own files.
  args: [...(runAsRoot ? ["--no-sandbox", "--disable-setuid-sandbox"] : []), "--disable-gpu", "--disable-dev-shm-usage",
         "--no-first-run", "--allow-file-access-from-files"],
});

/// A page whose console errors, uncaught exceptions and failed loads are
/// collected.
async function watchedPage() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  page.problems = [];
  page.on("console", (message) => {
    if (message.type() === "error") page.problems.push("console: " + message.text());
  });
  page.on("pageerror", (error) => page.problems.push("exception: " + error.message));
  page.on("requestfailed", (request) => page.problems.push("failed to load " + request.url()));
  return page;
}

function fileUrl(file) { return pathToFileURL(file).href; }

/// The sort values of a column of the rows shown, in their order.
function shownColumn(page, column, table = "#wells") {
  return page.$$eval(`${table} tbody tr`, (rows, column) =>
    rows.filter((row) => !row.hidden).map((row) => row.cells[column].dataset.value), column);
}

async function clickHeader(page, title, table = "#wells") {
  const headers = await page.$$eval(`${table} thead th`, (cells) => cells.map((cell) => cell.textContent.trim()));
  const column = headers.indexOf(title);
  if (column < 0) throw new Error(`no column ${title} in ${headers.join(", ")}`);
  await page.click(`${table} thead th:nth-child(${column + 1}) button`);
  return column;
}

/// Sorting by each of `columns` ([title, numeric]) up and then down, and
/// the condition filter showing each condition's rows alone.
async function checkSortsAndFilter(page, label, table, columns) {
  for (const [title, numeric] of columns) {
    const column = await clickHeader(page, title, table);
    check(sortedAs(await shownColumn(page, column, table), numeric, true), `${label}: a click on ${title} sorts up`);
    await clickHeader(page, title, table);
    check(sortedAs(await shownColumn(page, column, table), numeric, false), `${label}: a second click on ${title} sorts down`);
  }
  const conditions = await page.$$eval("#condition-filter option", (options) => options.map((o) => o.value).filter((v) => v));
  check(conditions.length >= 1, `${label}: the condition filter offers the conditions`);
  const all = (await shownColumn(page, 0, table)).length;
  for (const condition of conditions) {
    await page.select("#condition-filter", condition);
    const shown = await page.$$eval(`${table} tbody tr`, (rows) => rows.filter((r) => !r.hidden).map((r) => r.dataset.condition));
    check(shown.length > 0 && shown.every((c) => c === condition), `${label}: the filter ${condition} shows only its rows`);
    if (conditions.length > 1) check(shown.length < all, `${label}: the filter ${condition} hides the others`);
  }
  await page.select("#condition-filter", "");
  check((await shownColumn(page, 0, table)).length === all, `${label}: every row again without a filter`);
  return all;
}

function sortedAs(values, numeric, ascending) {
  const present = values.filter((v) => v !== "");
  const empties = values.slice(present.length);
  if (empties.some((v) => v !== "")) return false;  // no value after the empty ones
  for (let i = 1; i < present.length; ++i) {
    const a = numeric ? parseFloat(present[i - 1]) : present[i - 1];
    const b = numeric ? parseFloat(present[i]) : present[i];
    const order = numeric ? a - b : a.localeCompare(b);
    if (ascending ? order > 0 : order < 0) return false;
  }
  return true;
}

/// WCAG's contrast ratio of two CSS colours "rgb(r, g, b)".
function contrast(foreground, background) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map(Number).map((c) => {
      const s = c / 255;
      return s <= 0.03928 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [hi, lo] = [luminance(foreground), luminance(background)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/// The text colour and the background under it of every element that holds
/// text of its own.
function textColours(page) {
  return page.evaluate(() => {
    const found = [];
    for (const element of document.body.querySelectorAll("*")) {
      const own = Array.from(element.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim() !== "");
      if (!own || element.closest("svg")) continue;
      let background = "rgba(0, 0, 0, 0)";
      for (let e = element; e; e = e.parentElement) {
        const colour = getComputedStyle(e).backgroundColor;
        if (!/rgba\(.*, 0\)$/.test(colour) && colour !== "transparent") { background = colour; break; }
      }
      if (background === "rgba(0, 0, 0, 0)") background = "rgb(255, 255, 255)";
      found.push({ text: element.textContent.trim().slice(0, 40), colour: getComputedStyle(element).color, background });
    }
    return found;
  });
}

async function checkIndex(out, label) {
  const page = await watchedPage();
  await page.goto(fileUrl(path.join(out, "index.html")), { waitUntil: "load" });
  check(page.problems.length === 0, `${label}: the index opens without an error: ${page.problems.join("; ")}`);
  const statuses = await shownColumn(page, 1);
  const firstOk = statuses.indexOf("ok");
  check(statuses.slice(firstOk).every((s) => s === "ok"), `${label}: the failed wells come first`);

  for (const [title, column] of [["Well", 0], ["Fillage (%)", 3], ["Intake (psi)", 4]]) {
    check((await clickHeader(page, title)) === column, `${label}: ${title} is column ${column}`);
  }
  const all = await checkSortsAndFilter(page, label, "#wells", [["Well", false], ["Fillage (%)", true], ["Intake (psi)", true]]);
  await page.select("#status-filter", "failed");
  const failedShown = await page.$$eval("#wells tbody tr", (rows) => rows.filter((r) => !r.hidden).map((r) => r.dataset.status));
  check(failedShown.every((s) => s === "failed"), `${label}: the status filter shows the failed wells alone`);
  await page.select("#status-filter", "");

  for (const { text, colour, background } of await textColours(page)) {
    check(contrast(colour, background) >= 4.5, `${label}: contrast of "${text}" (${colour} on ${background}) at least 4.5`);
  }
  // A row is laid out once in view: the first and the last drawing, each
  // scrolled to, have their size.
  const drawings = await page.$$eval("#wells tbody tr", (rows) => rows.map((row) => row.querySelector("svg.minicard") !== null));
  const analysedRows = await page.$$eval('#wells tbody tr[data-status="ok"]', (rows) => rows.length);
  check(drawings.filter((d) => d).length === analysedRows, `${label}: a pump card drawn for every well analysed`);
  for (const end of ["first", "last"]) {
    const width = await page.evaluate((end) => {
      const svgs = document.querySelectorAll("#wells svg.minicard");
      const svg = svgs[end === "first" ? 0 : svgs.length - 1];
      svg.scrollIntoView();
      return svg.getBoundingClientRect().width;
    }, end);
    check(width > 0, `${label}: the ${end} pump card of the index is drawn in view (${width})`);
  }
  await page.evaluate(() => window.scrollTo(0, 0));
  // On screen each row is laid out as a grid of its own; the table is still a
  // table with a row for each well to assistive technology.
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const roles = {};
  (function walk(node) {
    roles[node.role] = (roles[node.role] || 0) + 1;
    (node.children || []).forEach(walk);
  })(tree);
  check(roles.table === 1 && roles.row === all + 1 && roles.columnheader >= 8,
        `${label}: the listing is a table of rows to assistive technology (${roles.table} table, ${roles.row} rows, ${roles.columnheader} column headers)`);
  const links = await page.$$eval("#wells tbody tr th a", (anchors) => anchors.map((a) => [a.textContent, a.href]));
  check(links.length === all, `${label}: a link for every well`);
  return { page, links };
}

async function checkWellPage(page, name, url, label) {
  page.problems = [];
  await page.goto(url, { waitUntil: "load" });
  check(page.problems.length === 0, `${label}: the page of ${name} opens without an error: ${page.problems.join("; ")}`);
  check((await page.$eval("h1", (h) => h.textContent)) === name, `${label}: the page of ${name} is titled by its name`);
  const images = await page.$$eval("img", (imgs) => imgs.map((img) => ({
    src: img.getAttribute("src"), complete: img.complete, natural: img.naturalWidth,
    width: img.getBoundingClientRect().width, height: img.getBoundingClientRect().height })));
  for (const image of images) {
    check(image.complete && image.natural > 0 && image.width > 0 && image.height > 0,
          `${label}: ${name}'s ${image.src} renders (${image.natural} wide, shown ${image.width} x ${image.height})`);
  }
  const back = await page.$$eval("nav a", (anchors) => anchors.map((a) => a.href));
  check(back.length === 1 && back[0].endsWith("/index.html"), `${label}: ${name}'s page links back to the index`);
  return images.length;
}

/// No text of a plot on another and every label of the plot inside it, as
/// the browser lays the letters out.
async function checkPlotTexts(page, file) {
  await page.goto(fileUrl(file), { waitUntil: "load" });
  const { boxes, picture } = await page.evaluate(() => {
    const rect = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
    return {
      // A column of charts nests a picture for each: a label's frame is its own chart's.
      boxes: Array.from(document.querySelectorAll("text")).map((t) => ({
        cls: t.getAttribute("class") || "legend", text: t.textContent, ...rect(t),
        frame: rect(t.closest("svg").querySelector("rect.frame") || document.querySelector("rect.frame")) })),
      picture: rect(document.documentElement),
    };
  });
  for (let i = 0; i < boxes.length; ++i) {
    const a = boxes[i];
    check(a.left >= picture.left - 0.5 && a.right <= picture.right + 0.5 && a.top >= picture.top - 0.5 &&
          a.bottom <= picture.bottom + 0.5, `${file}: "${a.text}" inside the picture`);
    const frame = a.frame;
    if (a.cls === "markerlabel" || a.cls === "reflabel") {
      check(a.left >= frame.left && a.right <= frame.right && a.top >= frame.top && a.bottom <= frame.bottom,
            `${file}: "${a.text}" inside the frame`);
    }
    for (let k = i + 1; k < boxes.length; ++k) {
      const b = boxes[k];
      const overlap = Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
                      Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
      check(!overlap, `${file}: "${a.text}" and "${b.text}" do not overlap`);
    }
  }
}

/// Pages of the PDF the browser prints of a page.
async function printedPages(page) {
  const pdf = Buffer.from(await page.pdf({ format: "A4", printBackground: true })).toString("latin1");
  return (pdf.match(/\/Type\s*\/Page[^s]/g) || []).length;
}

// The index of the three examples: sorting, filtering, each well's page and
// images, the plots' texts, one page of paper a well; the screenshots.
{
  const { page, links } = await checkIndex(examplesOut, "examples");
  await page.screenshot({ path: path.join(artefactDir, "index.png"), fullPage: true });
  let first = true;
  for (const [name, url] of links) {
    const images = await checkWellPage(page, name, url, "examples");
    check(images === 2, `examples: ${name}'s page shows its card and torque plots`);
    const pages = await printedPages(page);
    check(pages === 1, `examples: ${name}'s page prints on one sheet (${pages})`);
    if (first) await page.screenshot({ path: path.join(artefactDir, "well.png"), fullPage: true });
    first = false;
  }
  // The plots of the examples and of the simulated wells of every condition.
  for (const svg of [...filesUnder(examplesOut, ".svg"), ...simulatedPlots]) await checkPlotTexts(page, svg);
  await page.close();
}

phaseDone("examples in the browser");

// The batch of 200 wells: its failed well, its odd names, every link.
{
  const { page, links } = await checkIndex(batchOut, "200 wells");
  check(links.length === 200, `200 wells: 200 rows (${links.length})`);
  const titles = await page.$$eval("#wells thead th", (cells) => cells.map((cell) => cell.textContent.trim()));
  check(titles.includes("Worst loading (%)"), "200 wells: the loading column, as some wells have a loading");
  await clickHeader(page, "Worst loading (%)");
  check(sortedAs(await shownColumn(page, titles.indexOf("Worst loading (%)")), true, true), "200 wells: sorted by the worst loading");
  check((await shownColumn(page, 0)).length === 200, "200 wells: every row shown at once");
  const names = links.map(([name]) => name);
  check(names.includes('Smith <7> & "Sons" \'A\' <script>alert(1)</script>'), "200 wells: a name with markup shows as text");
  check(names.includes("</td></tr><b>x"), "200 wells: a name that closes the row shows as text");
  check(await page.$$eval("#wells tbody tr", (rows) => rows.length) === 200, "200 wells: no row made by a name");
  const failedRows = await page.$$eval('#wells tbody tr[data-status="failed"]', (rows) => rows.map((r) => r.textContent));
  check(failedRows.length === 1 && failedRows[0].includes("well-0010.toml"), `200 wells: the broken well fails with its error (${failedRows})`);
  await page.close();
  // Four tabs at a time, each following its share of the links.
  const tabs = await Promise.all([0, 1, 2, 3].map(() => watchedPage()));
  await Promise.all(tabs.map(async (tab, t) => {
    for (let k = t; k < links.length; k += tabs.length) await checkWellPage(tab, links[k][0], links[k][1], "200 wells");
    await tab.close();
  }));
}

phaseDone("200 wells in the browser");

// The history of a well with many cards: its page sorts and filters its
// cards, draws them and its trend; the well pages of the batch that stored
// them show the same trend; the trend's labels stand clear of each other.
{
  const page = await watchedPage();
  await page.goto(fileUrl(path.join(historyPage, "history.html")), { waitUntil: "load" });
  check(page.problems.length === 0, `history: the page opens without an error: ${page.problems.join("; ")}`);
  check((await page.$eval("h1", (h) => h.textContent)) === 'Pad 7 <east> & "old": card history', "history: titled by the well's name");
  const times = await shownColumn(page, 0, "#cards");
  check(times.length === historyCards, `history: a row a card (${times.length} of ${historyCards})`);
  check(sortedAs(times, true, false), "history: the latest card first");
  const all = await checkSortsAndFilter(page, "history", "#cards",
                                        [["Recorded (UTC)", true], ["Fillage (%)", true], ["Production (bbl/day)", true]]);
  check(all === historyCards, `history: every card shown (${all})`);
  const drawings = await page.$$eval("#cards svg.minicard", (svgs) => svgs.length);
  check(drawings === historyCards, `history: every card drawn (${drawings})`);
  await page.evaluate(() => document.querySelector("#cards tbody tr").scrollIntoView());
  const width = await page.$eval("#cards tbody tr svg.minicard", (svg) => svg.getBoundingClientRect().width);
  check(width > 0, `history: the drawing of a card in view has a size (${width})`);
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(artefactDir, "history.png") });
  const images = await page.$$eval("img", (imgs) => imgs.map((img) => ({ src: img.getAttribute("src"), complete: img.complete,
    natural: img.naturalWidth, height: img.getBoundingClientRect().height })));
  check(images.length === 1 && images[0].src === "trend.svg" && images[0].complete && images[0].natural > 0 && images[0].height > 0,
        `history: the trend renders (${JSON.stringify(images)})`);
  check(page.problems.length === 0, `history: no error while sorting and filtering: ${page.problems.join("; ")}`);

  // The batch's own pages: each well page shows the whole history's trend.
  const wellPage = path.join(historyOut, "card-0001", "well.html");
  await checkWellPage(page, 'Pad 7 <east> & "old"', fileUrl(wellPage), "history batch");
  const plots = await page.$$eval("img", (imgs) => imgs.map((img) => img.getAttribute("src")));
  check(plots.includes("card.svg") && plots.includes("trend.svg"), `history batch: the well page shows its card and trend (${plots})`);
  const sheets = await printedPages(page);
  check(sheets === 1, `history batch: the well page with its trend prints on one sheet (${sheets})`);
  check(fs.readFileSync(path.join(historyOut, "card-0001", "trend.svg"), "utf8") ===
        fs.readFileSync(path.join(historyPage, "trend.svg"), "utf8"), "history batch: the well page's trend is the history's");
  await checkPlotTexts(page, path.join(historyPage, "trend.svg"));
  // Each chart's legend names its line, the first card's condition and the
  // changes: each one when they are few, all together when many.
  const legends = await page.evaluate(() => Array.from(document.querySelectorAll("svg svg")).map((chart) => ({
    names: Array.from(chart.querySelectorAll("text.legendname")).map((t) => t.textContent),
    changes: chart.querySelectorAll("line.refline").length })));
  check(legends.length === 4, `history: four charts in the trend (${legends.length})`);
  for (const { names, changes } of legends) {
    check(changes > 0 && names.length === 2 + (changes <= 12 ? changes : 1),
          `history: the legend names every mark of the trend (${changes} changes: ${names})`);
  }
  await page.close();
}

phaseDone("history in the browser");

// A batch of 2,000 wells: the time to open the index and to sort it once,
// reported.
{
  const bigIn = path.join(work, "batch-2000");
  const bigOut = path.join(work, "batch-2000-out");
  makeBatch(bigIn, 2000);
  const analyseSeconds = analyse(bigOut, [bigIn]);
  const page = await watchedPage();
  const started = Date.now();
  await page.goto(fileUrl(path.join(bigOut, "index.html")), { waitUntil: "load" });
  await page.evaluate(() => document.body.offsetHeight);
  const openMs = Date.now() - started;
  const loadEvent = await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd);
  const sortMs = [];
  for (const title of ["Fillage (%)", "Well", "Intake (psi)"]) {
    const column = await page.$$eval("#wells thead th", (cells, t) => cells.findIndex((c) => c.textContent.trim() === t), title);
    sortMs.push(await page.evaluate((column) => {
      const t = performance.now();
      document.querySelectorAll("#wells thead th")[column].querySelector("button").click();
      void document.body.offsetHeight;  // the layout of the new order
      return performance.now() - t;
    }, column));
  }
  const filterMs = await page.evaluate(() => {
    const choice = document.getElementById("condition-filter");
    const t = performance.now();
    choice.value = choice.options[1].value;
    choice.dispatchEvent(new Event("change"));
    void document.body.offsetHeight;
    const chosen = performance.now() - t;
    choice.value = "";
    choice.dispatchEvent(new Event("change"));
    void document.body.offsetHeight;
    return [chosen, performance.now() - t - chosen];
  });
  const shownRows = await page.$$eval("#wells tbody tr", (rows) => rows.filter((r) => !r.hidden).length);
  check(shownRows === 2000, `2000 wells: every row shown (${shownRows})`);
  check(sortedAs(await shownColumn(page, 4), true, true), "2000 wells: sorted by the last column clicked");
  check(page.problems.length === 0, `2000 wells: the index opens without an error: ${page.problems.join("; ")}`);
  const bytes = fs.statSync(path.join(bigOut, "index.html")).size;
  console.log(`2000 wells: analysed in ${analyseSeconds.toFixed(1)} s; index.html ${(bytes / 1e6).toFixed(2)} MB opens ` +
              `in ${openMs} ms (load event at ${loadEvent.toFixed(0)} ms); a sort takes ` +
              `${sortMs.map((t) => t.toFixed(0)).join(", ")} ms and a filter ${filterMs.map((t) => t.toFixed(0)).join(", ")} ms ` +
              `with all ${shownRows} rows shown (goal: open and sort under 2,000 ms)`);
  await page.close();
}

await browser.close();
fs.rmSync(work, { recursive: true, force: true });
fs.rmSync(profile, { recursive: true, force: true });
console.log(`screenshots: ${["index.png", "well.png", "history.png"].map((f) => path.join(artefactDir, f)).join(" ")}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
