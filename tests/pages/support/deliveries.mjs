// Deliveries received through the back end as the receiving page sends them:
// unit 100, supplier 100 and producer 101 are the fixture's own rows.
export const food = (gtin, name) => ({
  id: 0, gtin, name, default_unit_of_measure_id: 100, category_id: 1, producer_id: 101, country: 'IT',
  description: '', shelf_life_days: 0, storage_min_temp: null, storage_max_temp: null, allergens: [],
});

export const line = (gtin, name, lot, received = 5, accepted = received, outcome = 'accepted', issue = null) => ({
  lot_id: 0, food: food(gtin, name), supplier_id: 100, lot_number: lot, production_date: null,
  expiration_date: '2030-06-30', received_quantity: received, controlled_quantity: received, accepted_quantity: accepted,
  unit_of_measure_id: 100, temp_detected: null, temp_expected_min: null, temp_expected_max: null, outcome, notes: '',
  issues: issue === null ? [] : [{ id: 0, issue_type_id: 300, description: issue, affected_quantity: received - accepted,
    corrective_action: '' }],
  status_code: null,
});

export const delivery = (number, day, protocol, items) => ({
  document: { id: 0, document_number: number, document_date: day, sender_id: 100, carrier_id: 0, received_date: day,
    notes: '' },
  control: { id: 0, protocol_number: protocol, inspector_user_id: 1, inspection_date: day, notes: '' },
  items,
});

// The unit, supplier, producer and customer the deliveries above name.
export const deliveryPartiesSql = "INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (100, 'k', 'Chilogrammo', 'kg', 'weight');"
  + "INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (100, 'supplier', 'Molino Rossi', 1),"
  + " (101, 'manufacturer', 'Pastificio', 1), (102, 'customer', 'Bar Centrale', 1)";
