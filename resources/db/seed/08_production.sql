INSERT INTO cooking_types (id, name, description, sort_order) VALUES
    (1, 'Forno statico', 'Cottura in forno a calore statico', 1),
    (2, 'Forno ventilato', 'Cottura in forno a convezione', 2),
    (3, 'Forno a platea', 'Cottura su platea refrattaria', 3),
    (4, 'Forno a legna', 'Cottura in forno a legna', 4),
    (5, 'Cottura a vapore', 'Cottura con immissione di vapore', 5),
    (6, 'Frittura', 'Cottura in olio', 6);

INSERT INTO menu_categories (id, name, description, sort_order) VALUES
    (1, 'Antipasti', NULL, 1),
    (2, 'Primi piatti', NULL, 2),
    (3, 'Secondi piatti', NULL, 3),
    (4, 'Contorni', NULL, 4),
    (5, 'Pizze', NULL, 5),
    (6, 'Dessert', NULL, 6),
    (7, 'Bevande', NULL, 7);

INSERT INTO cooking_techniques (id, name, description, sort_order) VALUES
    (1, 'Crudo', 'Nessuna cottura', 1),
    (2, 'Bollitura', 'Cottura in acqua o brodo', 2),
    (3, 'Cottura a vapore', NULL, 3),
    (4, 'Stufatura', 'Cottura lenta in poco liquido, a recipiente coperto', 4),
    (5, 'Brasatura', 'Rosolatura seguita da cottura lenta in liquido', 5),
    (6, 'Arrosto', 'Cottura in forno o allo spiedo', 6),
    (7, 'Griglia', 'Cottura su griglia o piastra', 7),
    (8, 'Frittura', NULL, 8),
    (9, 'Saltatura', 'Cottura rapida in padella', 9),
    (10, 'Sottovuoto', 'Cottura sottovuoto a bassa temperatura', 10);
