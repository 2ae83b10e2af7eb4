// The list tabs of the receiving page (received deliveries, rejected lots,
// register of controls) and the lot actions, over one shared load of the
// deliveries. Another tab that changes deliveries (the entry tab saving one)
// announces it with the document event "receiving:delivery-saved".
import { listenOnVisit } from "../../scripts/page-visit.js";
import { ControlsRegisterTab } from "./controls-register.js";
import { DeliveryListTab } from "./delivery-list.js";
import { DeliverySource } from "./delivery-source.js";
import { LotActions } from "./lot-actions.js";
import { RejectedLotsTab } from "./rejected-lots.js";

export function receivingLists(pageLists) {
  const source = new DeliverySource();
  const rejectedLots = new RejectedLotsTab();
  const register = new ControlsRegisterTab(pageLists, source);
  // After a change the delivery list reads again the rows in view.
  let deliveryList;
  const refresh = () => Promise.all([source.load(), deliveryList.refresh(), rejectedLots.load()]);
  const lotActions = new LotActions(() => Promise.all([source.load(), deliveryList.refresh()]));
  deliveryList = new DeliveryListTab(pageLists, lotActions, refresh);
  return {
    tabs: [deliveryList, rejectedLots, register],
    wire() {
      for (const part of [lotActions, deliveryList, rejectedLots, register]) part.wire();
      listenOnVisit(document, "receiving:delivery-saved", refresh);
    },
    load: () => Promise.all([source.load(), deliveryList.load(), rejectedLots.load()]),
  };
}
