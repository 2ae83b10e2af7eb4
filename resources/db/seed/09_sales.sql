INSERT INTO sale_channels (id, code, name, description, active, sort_order) VALUES
    (1, 'counter', 'Banco', 'Vendita diretta al banco', 1, 1),
    (2, 'takeaway', 'Asporto', 'Ordini da asporto', 1, 2),
    (3, 'delivery', 'Consegna a domicilio', NULL, 1, 3),
    (4, 'online', 'Vendita online', 'Negozio online', 1, 4),
    (5, 'wholesale', 'Ingrosso', 'Vendita a rivenditori e attività', 1, 5),
    (6, 'catering', 'Catering ed eventi', NULL, 1, 6);
