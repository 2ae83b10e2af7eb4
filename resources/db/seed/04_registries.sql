-- The fourteen allergen groups that EU food-information law requires to be
-- declared.
INSERT INTO allergens (id, name, category, note) VALUES
    (1,  'Glutine', 'Cereali', 'Cereali contenenti glutine: grano, segale, orzo, avena, farro, kamut e i loro ceppi ibridati, e prodotti derivati'),
    (2,  'Crostacei', 'Prodotti ittici', 'Crostacei e prodotti a base di crostacei'),
    (3,  'Uova', 'Uova', 'Uova e prodotti a base di uova'),
    (4,  'Pesce', 'Prodotti ittici', 'Pesce e prodotti a base di pesce'),
    (5,  'Arachidi', 'Legumi', 'Arachidi e prodotti a base di arachidi'),
    (6,  'Soia', 'Legumi', 'Soia e prodotti a base di soia'),
    (7,  'Latte', 'Latte e derivati', 'Latte e prodotti a base di latte, incluso il lattosio'),
    (8,  'Frutta a guscio', 'Frutta a guscio', 'Mandorle, nocciole, noci, noci di acagiù, di pecan, del Brasile, pistacchi, noci macadamia e prodotti derivati'),
    (9,  'Sedano', 'Ortaggi', 'Sedano e prodotti a base di sedano'),
    (10, 'Senape', 'Spezie', 'Senape e prodotti a base di senape'),
    (11, 'Sesamo', 'Semi', 'Semi di sesamo e prodotti a base di semi di sesamo'),
    (12, 'Anidride solforosa e solfiti', 'Additivi', 'In concentrazioni superiori a 10 mg/kg o 10 mg/l, espressi come SO2'),
    (13, 'Lupini', 'Legumi', 'Lupini e prodotti a base di lupini'),
    (14, 'Molluschi', 'Prodotti ittici', 'Molluschi e prodotti a base di molluschi');

-- Receiving files every bought food under id 1; own production looks up
-- "food" and "semi-food" by name.
INSERT INTO food_categories (id, name, description) VALUES
    (1, 'Materia prima', 'Alimento acquistato da un fornitore'),
    (2, 'food', 'Prodotto finito di produzione propria'),
    (3, 'semi-food', 'Semilavorato di produzione propria');
