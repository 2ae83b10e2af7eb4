// The one notice of the message area. The icons are drawn by code point: the
// published Font Awesome web font carries no name ligatures.
// The area belongs to the frame, not to one opening of a page: there is one
// notice, and a newer one always cancels the timers of an older one.
import { errorText } from "./bridge.js";

function createMessage() {
  return {
    bkTransparent: "rgba(255,255,255,0)",
    bkGreen: "rgba(0, 90, 0, 0.6)",
    bkOrange: "rgba(255, 115, 0, 0.5)",
    bkRed: "rgba(160, 0, 10, 1)",
    redColor: "rgb(255 195 195)",
    t1: null,
    t2: null,

    iconFor(bkColor) {
      switch (bkColor) {
        case this.bkRed:
          return { name: "CIRCLE-EXCLAMATION", glyph: "\uf06a", color: "rgb(255 195 195)" };
        case this.bkOrange:
          return { name: "TRIANGLE-EXCLAMATION", glyph: "\uf071", color: "white" };
        case this.bkGreen:
          return { name: "SQUARE-CHECK", glyph: "\uf14a", color: "#b8d8b1" };
        default:
          return null;
      }
    },

    loadMessage(text, bkColor = "transparent", sound = true, wait = 5000) {
      clearTimeout(this.t1);
      clearTimeout(this.t2);
      const area = document.getElementById("message");
      if (!area) return;
      if (text === "" || text === null || text === undefined) {
        area.replaceChildren();
        area.removeAttribute("style");
        return;
      }

      Object.assign(area.style, {
        display: "flex",
        flexDirection: "row",
        gap: "10px",
        alignItems: "center",
        zIndex: "20",
        // The notice colours are see-through; laid over the page's own
        // background they keep their hue, and what the notice covers (the
        // tabs, a table) does not show through its text.
        backgroundImage: `linear-gradient(${bkColor}, ${bkColor})`,
        color: bkColor === this.bkRed ? this.redColor : "white",
        padding: "20px",
        opacity: "1",
      });

      // The light theme darkens the text of the see-through notice colours.
      area.classList.toggle("message-error", bkColor === this.bkRed);
      const children = [];
      const icon = this.iconFor(bkColor);
      if (icon) {
        const iconBlock = document.createElement("div");
        iconBlock.className = "fontAwesome message-icon";
        iconBlock.style.fontSize = "2rem";
        iconBlock.style.color = icon.color;
        iconBlock.title = icon.name;
        iconBlock.textContent = icon.glyph;
        children.push(iconBlock);
      }
      const paragraph = document.createElement("p");
      paragraph.style.margin = "0";
      paragraph.textContent = String(text);
      children.push(paragraph);
      area.replaceChildren(...children);

      this.t1 = setTimeout(() => { area.style.opacity = "0"; }, wait);
      this.t2 = setTimeout(() => {
        area.removeAttribute("style");
        area.replaceChildren();
      }, wait + 1000);

      if (sound) playSound("assets/sounds/notification.mp3");
    },
  };
}

export const message = createMessage();

// A red notice of the text of `key`; the rejection `error`, when given, fills
// its placeholder `msg`.
export function showError(key, error, shownMs = 5000) {
  const values = error === undefined ? undefined : { msg: errorText(error) };
  message.loadMessage(window.t(key, values), message.bkRed, true, shownMs);
}

// The red notice of a failure nobody foresaw, with what the back end said.
export function showUnexpectedError(error, shownMs) {
  showError("msg-unexpected-error", error, shownMs);
}

// Plays a sound once; a sound that cannot be played is not worth reporting.
export function playSound(path) {
  try {
    const played = new Audio(path).play();
    if (played && typeof played.catch === "function") played.catch(() => {});
  } catch {
    // Ignored on purpose, see above.
  }
}
