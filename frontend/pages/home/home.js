import { element } from "../../scripts/dom.js";
import { invoke } from "../../scripts/bridge.js";
import { loadUserDataInNotificationContainer } from "../../scripts/user-panel.js";
import { FunctionManager } from "../../scripts/function-manager.js";
import { countText, displayLocale, formatCount, formatLongDate, formatQuantity } from "../../scripts/formats.js";
import { listenOnVisit, onLeave, pageInit } from "../../scripts/page-visit.js";

const CHART_COLORS = ["#8dc4ff", "#f28e2b", "#e15759", "#76b7b2", "#81ff71", "#edc948", "#b07aa1", "#ff9da7"];

const KPI_DEFS = [
  { key: "lots_in_stock", icon: "fa-package", label: "home-kpi-lots-in-stock", format: formatCount },
  { key: "stock_quantity", icon: "fa-scale-balanced", label: "home-kpi-stock-quantity", format: formatQuantity },
  { key: "deliveries_this_month", icon: "fa-truck", label: "home-kpi-deliveries", format: formatCount },
  { key: "sales_this_month", icon: "fa-sack-dollar", label: "home-kpi-sales", format: formatCount },
  { key: "productions_this_month", icon: "fa-apple", label: "home-kpi-productions", format: formatCount },
  { key: "lots_needing_action", icon: "fa-triangle-exclamation", label: "home-kpi-lots-needing-action", format: formatCount },
];

// Chart.js is the heaviest script of the program and only this page draws
// with it: it is loaded on the first visit and kept for the next ones.
let chartLibrary = null;

function loadChartLibrary() {
  chartLibrary ??= new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = "./scripts/chart.js";
    script.onload = () => resolve(window.Chart);
    script.onerror = () => {
      script.remove();
      chartLibrary = null;
      reject(new Error("Chart.js non caricato"));
    };
    document.head.append(script);
  });
  return chartLibrary;
}

// The page's elements are found under `root`, which holds its fragment.
export const init = pageInit(async (root) => {
  // The page's root and the charts drawn in it on this visit, by name; a
  // chart listens to the window's size until it is destroyed.
  const board = { root, charts: {} };
  onLeave(() => destroyCharts(board.charts));
  const loadCharts = () => loadChartsInto(board);
  listenOnVisit(window, "app:theme", loadCharts);
  await FunctionManager.init();
  FunctionManager.loadMenu();
  FunctionManager.loadFields(root);
  loadUserDataInNotificationContainer();
  document.getElementById("page_title").textContent = root.querySelector("#page_title_hidden").textContent;
  for (const button of root.querySelectorAll(".dash_action")) {
    button.addEventListener("click", () => navigateTo(button.dataset.page, button.dataset.tab));
  }
  greet(root);
  root.querySelector("#dashDate").textContent = formatLongDate(new Date());
  loadKpis(root);
  loadAlerts(root);
  loadCharts();
});

function navigateTo(page, tab) {
  if (typeof window.openPage === "function") {
    window.openPage(page, tab || null);
    return;
  }
  document.querySelector(`#navbar button[data-page="${CSS.escape(page)}"]`)?.click();
}

async function greet(root) {
  try {
    const user = await invoke("get_logged_user");
    const fullName = `${user.first_name ?? ""} ${user.last_name ?? ""}`.trim();
    root.querySelector("#dashGreetingUser").textContent = fullName || (user.nick_name ?? "");
  } catch {
    // The greeting simply stays without a name.
  }
}

function kpiCard(definition, value) {
  const card = element("div", "kpi-card");
  if (definition.key === "lots_needing_action" && value > 0) card.classList.add("kpi-warn");
  card.append(
    Object.assign(element("span", `kpi-icon ${definition.icon}`), { ariaHidden: "true" }),
    element("span", "kpi-value", definition.format(value)),
    element("span", "kpi-label", window.t(definition.label)),
  );
  return card;
}

async function loadKpis(root) {
  try {
    const kpis = await invoke("get_dashboard_kpis");
    const grid = root.querySelector("#dash_kpis");
    if (!grid) return;
    grid.replaceChildren(...KPI_DEFS.map((definition) => kpiCard(definition, kpis[definition.key])));
  } catch (error) {
    console.error("Errore caricamento KPI:", error);
  }
}

// The keys of the alerts' texts by what they count; documents count the
// expired ones when the alert is urgent.
const ALERT_KEYS = {
  sanificazioni: "home-alert-sanitizations",
  manutenzioni: "home-alert-maintenance",
  temperature: "home-alert-temperature",
  scadenze: "home-alert-expiring-lots",
  gestione: "home-alert-lots-to-handle",
  stoccaggio: "home-alert-awaiting-storage",
};

// An alert of a kind the page does not know keeps the back end's title.
function alertText(alert) {
  const key = alert.category === "documenti"
    ? (alert.severity === "urgent" ? "home-alert-documents-expired" : "home-alert-documents-expiring")
    : ALERT_KEYS[alert.category];
  return key ? countText(key, alert.count) : alert.title;
}

function alertBanner(alert) {
  // A button, so that the keyboard reaches the page the alert points to.
  const banner = element("button", `alert-item alert-${alert.severity || "info"}`);
  banner.type = "button";
  banner.append(element("span", "alert-count", formatCount(alert.count)), element("span", "alert-text", alertText(alert)));
  banner.addEventListener("click", () => navigateTo(alert.target_page, alert.target_tab));
  return banner;
}

async function loadAlerts(root) {
  try {
    const alerts = await invoke("get_dashboard_alerts");
    const box = root.querySelector("#dash_alerts");
    if (!box) return;
    if (!Array.isArray(alerts) || alerts.length === 0) {
      box.replaceChildren(element("div", "alert-none", window.t("home-no-alerts")));
    } else {
      box.replaceChildren(...alerts.map(alertBanner));
    }
  } catch (error) {
    console.error("Errore caricamento avvisi:", error);
  }
}

function themeColor(token, fallback) {
  return getComputedStyle(document.body).getPropertyValue(token).trim() || fallback;
}

function chartOptions(withAxes) {
  const legend = { labels: { color: themeColor("--ck-text", "#ddd") } };
  const animation = !window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  const options = { responsive: true, maintainAspectRatio: false, animation, plugins: { legend }, locale: displayLocale() };
  if (!withAxes) return options;
  const axis = {
    ticks: { color: themeColor("--ck-muted", "#bbb") },
    grid: { color: themeColor("--ck-line", "rgba(255,255,255,0.08)") },
  };
  return { ...options, scales: { x: axis, y: axis } };
}

function destroyCharts(charts) {
  for (const name of Object.keys(charts)) {
    charts[name].destroy();
    delete charts[name];
  }
}

function resetChartBoxes(board) {
  destroyCharts(board.charts);
  for (const box of board.root.querySelectorAll(".dash-chart")) {
    box.querySelectorAll(".chart-empty").forEach((empty) => empty.remove());
    box.querySelector("canvas").style.display = "";
  }
}

function showEmptyChart(board, canvasId, text) {
  const canvas = board.root.querySelector(`#${canvasId}`);
  canvas.style.display = "none";
  canvas.parentElement.append(element("div", "chart-empty", text));
}

function drawChart(board, name, canvasId, config) {
  board.charts[name] = new window.Chart(board.root.querySelector(`#${canvasId}`), config);
}

function values(series) {
  return (series || []).map((entry) => entry.value);
}

function drawMonthlyCharts(board, data) {
  const labels = (data.sales_per_month || []).map((entry) => entry.label);
  drawChart(board, "sales", "chartSales", {
    type: "bar",
    data: { labels, datasets: [{ label: window.t("home-chart-sales-label"), data: values(data.sales_per_month), backgroundColor: CHART_COLORS[0] }] },
    options: chartOptions(true),
  });
  drawChart(board, "deliveries", "chartDeliveries", {
    type: "bar",
    data: { labels, datasets: [{ label: window.t("home-chart-deliveries-label"), data: values(data.deliveries_per_month), backgroundColor: CHART_COLORS[1] }] },
    options: chartOptions(true),
  });
  drawChart(board, "productions", "chartProductions", {
    type: "line",
    data: {
      labels,
      datasets: [{
        label: window.t("home-chart-productions-label"),
        data: values(data.productions_per_month),
        borderColor: CHART_COLORS[4],
        backgroundColor: "rgba(89,161,79,0.2)",
        tension: 0.25,
        fill: true,
      }],
    },
    options: chartOptions(true),
  });
}

// The food categories of a new database by their stored names; a category
// the user added shows as it was named.
const CATEGORY_NAME_KEYS = { "Materia prima": "food-category-raw", food: "food-category-food", "semi-food": "food-category-semi" };

function categoryName(name) {
  return Object.hasOwn(CATEGORY_NAME_KEYS, name) ? window.t(CATEGORY_NAME_KEYS[name]) : name;
}

function drawWarehouseChart(board, categories) {
  if (!categories || categories.length === 0) {
    showEmptyChart(board, "chartWarehouseCat", window.t("home-chart-warehouse-empty"));
    return;
  }
  drawChart(board, "cat", "chartWarehouseCat", {
    type: "doughnut",
    data: {
      labels: categories.map((entry) => categoryName(entry.label)),
      datasets: [{ data: values(categories), backgroundColor: CHART_COLORS }],
    },
    options: chartOptions(false),
  });
}

function drawTemperatureChart(board, inRange = 0, outOfRange = 0) {
  if (inRange + outOfRange <= 0) {
    showEmptyChart(board, "chartTemp", window.t("home-chart-temperature-empty"));
    return;
  }
  drawChart(board, "temp", "chartTemp", {
    type: "doughnut",
    data: {
      labels: [window.t("home-chart-in-range"), window.t("home-chart-out-of-range")],
      datasets: [{ data: [inRange, outOfRange], backgroundColor: ["#59a14f", "#e15759"] }],
    },
    options: chartOptions(false),
  });
}

async function loadChartsInto(board) {
  try {
    const [data] = await Promise.all([invoke("get_dashboard_charts"), loadChartLibrary()]);
    if (!board.root.querySelector("#chartSales")) return;
    resetChartBoxes(board);
    drawMonthlyCharts(board, data);
    drawWarehouseChart(board, data.warehouse_by_category);
    drawTemperatureChart(board, data.temp_in_range ?? 0, data.temp_out_of_range ?? 0);
  } catch (error) {
    console.error("Errore caricamento grafici:", error);
  }
}
