// The menus tab: the menu form, the dishes of the menu being edited, the list
// of menus and a menu's detail window.
import { option } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, removeEditCells, textCell, yesNoText } from "../../scripts/table-cells.js";
import { loadInto, money, priceOf } from "./menu-shared.js";
import { showKey } from "../../scripts/i18n.js";
import { modalDialog } from "../../scripts/modal-dialog.js";

const MENU_TYPES = ["carta", "fisso", "degustazione", "stagionale", "evento"];

// A code the program does not know is shown as it is stored.
function typeText(code) {
  return MENU_TYPES.includes(code) ? window.t(`menu-type-${code}`) : code;
}

function validity(menu) {
  return `${menu.valid_from ?? "—"} → ${menu.valid_to ?? "—"}`;
}

function emptyToNull(text) {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

function detailTable(items) {
  const table = document.createElement("table");
  table.className = "standard-table";
  const head = document.createElement("tr");
  for (const key of ["menu-detail-category", "menu-detail-dish", "ordine-2", "prezzo"]) {
    const cell = document.createElement("th");
    cell.textContent = window.t(key);
    head.append(cell);
  }
  const body = document.createElement("tbody");
  body.id = "gastMenuDetailItems";
  body.append(...items.map((item) => {
    const row = document.createElement("tr");
    row.append(textCell(item.menu_category_name), textCell(item.recipe_name), textCell(item.sort_order),
      textCell(money(item.portion_price)));
    return row;
  }));
  table.append(head, body);
  return table;
}

function showDetail(body, menu, dialog) {
  const title = document.createElement("b");
  title.textContent = `${menu.name} — ${typeText(menu.menu_type)}`;
  const lines = document.createElement("p");
  lines.append(window.t("menu-validity", { validity: validity(menu) }));
  if (menu.description) lines.append(document.createElement("br"), menu.description);
  const dishes = menu.items.length > 0 ? detailTable(menu.items) : document.createTextNode(window.t("menu-no-dishes"));
  body.replaceChildren(title, lines, dishes);
  dialog.open();
}

// One opening of the page: the menus and the one on the form.
export function openMenusTab({ state, own }) {
  let detailDialog = null;
  const menusTab = {
    section: "menus",
    focus: "gastMenuName",
    wire() {
      own("gastMenuType").replaceChildren(...MENU_TYPES.map((code) => option(code, typeText(code))));
      own("gastMenuAddButton").addEventListener("click", saveMenu);
      own("gastMenuAddItem").addEventListener("click", addItem);
      detailDialog = modalDialog(own("gastMenuDetailModal"));
      own("gastMenuDetailModal").addEventListener("click", (event) => {
        if (event.target === own("gastMenuDetailModal") || event.target.closest(".modal-close")) detailDialog.close();
      });
    },
  };

  return { loadMenus, menusTab };

  function drawEditingItems() {
    own("gastMenuItemsBody").replaceChildren(...state.menuEditingItems.map((item, index) => {
      const row = document.createElement("tr");
      row.append(textCell(item.menu_category_name), textCell(item.recipe_name), textCell(item.sort_order),
        textCell(money(item.portion_price)), iconCell("fa-xmark", {}, { onClick: () => {
          state.menuEditingItems.splice(index, 1);
          drawEditingItems();
        } }));
      return row;
    }));
  }

  function clearForm() {
    state.editMenuId = 0;
    state.menuEditingItems = [];
    for (const id of ["gastMenuName", "gastMenuValidFrom", "gastMenuValidTo", "gastMenuDescription", "gastMenuNotes"]) {
      own(id).value = "";
    }
    own("gastMenuType").value = "carta";
    own("gastMenuItemsSection").classList.add("hide");
    showKey(own("gastMenuAddButton"), "aggiungi");
    drawEditingItems();
    own("gastMenuName").focus();
  }

  function editMenu(menu) {
    state.editMenuId = menu.id;
    own("gastMenuName").value = menu.name;
    own("gastMenuType").value = menu.menu_type;
    own("gastMenuValidFrom").value = menu.valid_from ?? "";
    own("gastMenuValidTo").value = menu.valid_to ?? "";
    own("gastMenuDescription").value = menu.description ?? "";
    own("gastMenuNotes").value = menu.notes ?? "";
    state.menuEditingItems = menu.items.map((item) => ({ recipe_id: item.recipe_id, recipe_name: item.recipe_name,
      menu_category_id: item.menu_category_id, menu_category_name: item.menu_category_name,
      sort_order: item.sort_order, portion_price: item.portion_price }));
    own("gastMenuItemsSection").classList.remove("hide");
    showKey(own("gastMenuAddButton"), "aggiorna");
    drawEditingItems();
    own("gastMenuName").focus();
  }

  function addItem() {
    const recipe = state.recipes.find((entry) => String(entry.id) === own("gastMenuItemRecipe").value);
    const category = state.menuCategories.find((entry) => String(entry.id) === own("gastMenuItemCategory").value);
    if (!recipe || !category) {
      showError("menu-choose-dish-category");
      return;
    }
    state.menuEditingItems.push({ recipe_id: recipe.id, recipe_name: recipe.name, menu_category_id: category.id,
      menu_category_name: category.name, sort_order: Number(own("gastMenuItemOrder").value) || 0,
      portion_price: priceOf(own("gastMenuItemPrice").value) });
    own("gastMenuItemPrice").value = "";
    drawEditingItems();
  }

  function menuRecord() {
    return {
      id: state.editMenuId,
      name: own("gastMenuName").value.trim(),
      menu_type: own("gastMenuType").value,
      description: emptyToNull(own("gastMenuDescription").value),
      notes: emptyToNull(own("gastMenuNotes").value),
      valid_from: own("gastMenuValidFrom").value || null,
      valid_to: own("gastMenuValidTo").value || null,
      active: 1,
      items: state.menuEditingItems.map((item) => ({ id: 0, recipe_id: item.recipe_id,
        menu_category_id: item.menu_category_id, sort_order: item.sort_order, portion_price: item.portion_price,
        notes: null })),
    };
  }

  async function saveMenu() {
    if (own("gastMenuName").value.trim().length < 2) {
      showError("menu-name-too-short");
      return;
    }
    if (!(await askDialog(window.t("menu-ask-save"), "Quorbel"))) return;
    try {
      await invoke(state.editMenuId === 0 ? "create_menu" : "update_menu", { menu: menuRecord() });
    } catch (error) {
      showError("menu-error", error);
      return;
    }
    message.loadMessage(window.t("menu-saved"), message.bkGreen);
    clearForm();
    await loadMenus();
  }

  async function deleteMenu(menu) {
    if (!(await askDialog(window.t("menu-ask-delete", { name: menu.name }), window.t("menu-ask-delete-title")))) return;
    try {
      await invoke("delete_menu", { menuId: menu.id });
    } catch (error) {
      showError("menu-error", error);
      return;
    }
    message.loadMessage(window.t("menu-deleted"), message.bkGreen);
    await loadMenus();
  }

  function menuRow(menu) {
    const row = document.createElement("tr");
    const link = textCell(window.t("menu-view"), "gast-link");
    link.addEventListener("click", () => showDetail(own("gastMenuDetailBody"), menu, detailDialog));
    const [remove, edit] = removeEditCells({});
    remove.addEventListener("click", () => deleteMenu(menu));
    edit.addEventListener("click", () => editMenu(menu));
    row.append(textCell(menu.name), textCell(typeText(menu.menu_type)), textCell(menu.items.length),
      textCell(validity(menu)), textCell(yesNoText(menu.active)), link, remove, edit);
    return row;
  }

  function loadMenus() {
    return loadInto(state, "menus", "get_menus", () => own("gastMenusBody").replaceChildren(...state.menus.map(menuRow)));
  }
}
