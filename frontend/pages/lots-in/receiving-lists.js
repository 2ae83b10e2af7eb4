// The list tabs of the receiving page (received deliveries, rejected lots,
// register of controls) and the lot actions, each read in windows from the
// back end. Another tab that changes deliveries (the entry tab saving one)
// announces it with the document event "receiving:delivery-saved"; every
// list then reads again the rows it has in view.
import { listenOnVisit } from "../../scripts/page-visit.js";
import { ControlsRegisterTab } from "./controls-register.js";
import { DeliveryListTab } from "./delivery-list.js";
import { LotActions } from "./lot-actions.js";
import { RejectedLotsTab } from "./rejected-lots.js";

export function receivingLists(root, pageLists) {
  const rejectedLots = new RejectedLotsTab(root);
  const register = new ControlsRegisterTab(root, pageLists);
  let deliveryList;
  const refresh = () => Promise.all([deliveryList.refresh(), rejectedLots.refresh(), register.refresh()]);
  const lotActions = new LotActions(root, () => Promise.all([deliveryList.refresh(), register.refresh()]));
  deliveryList = new DeliveryListTab(root, pageLists, lotActions, refresh);
  return {
    tabs: [deliveryList, rejectedLots, register],
    wire() {
      for (const part of [lotActions, deliveryList, rejectedLots, register]) part.wire();
      listenOnVisit(document, "receiving:delivery-saved", refresh);
    },
    load: () => Promise.all([deliveryList.load(), rejectedLots.load(), register.load()]),
  };
}
